#include "services/url_texture.h"
#include "engine/core/log.h"
#include "engine/platform/network.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/registry.h"

namespace {

// The address as a log line shows it: quoted, control characters escaped, cut short.
std::string quoted(const std::string& url)
{
    const std::string shown = url.size() > 200 ? url.substr(0, 200) + "..." : url;
    return av::Json(shown).dump(-1, ' ', false, av::Json::error_handler_t::replace);
}

}

void URL_texture::skin()
{
    url = inputText->text;
    start_routine("CarregarTextura", CarregarTextura());
}

av::Routine URL_texture::CarregarTextura()
{
    if (!av::network::reachable())
        co_return;
    if (url.empty()) {
        av::log::write("No url");
        co_await av::next_frame();
        co_return;
    }
    auto texture = std::make_shared<av::Texture>(4, 4, av::PixelFormat::DXT1);
    // What comes is decoded into the texture on the downloads' own thread, before the
    // download reaches this routine, so that no frame waits for a large image. A failure
    // leaves the texture as it was made (4 x 4, black) and names itself in one log line.
    // The body of an HTTP error is never taken for the image, whatever it holds.
    auto why = std::make_shared<std::string>();
    std::shared_ptr<av::Download> download =
        av::Downloader::current().get(url, [texture, why](std::span<const std::uint8_t> body) {
            texture->load_image(body, why.get());
        });
    co_await av::wait_for(download);

    if (!download->ok()) {
        av::log::write("URL_texture: the skin " + quoted(download->url()) + " was not downloaded: " + download->error());
        avisar("Não foi possível baixar a pintura desse endereço");
    } else if (!why->empty()) {
        av::log::write("URL_texture: the skin " + quoted(download->url()) + " is not a usable image: " + *why);
        avisar("O endereço não traz uma imagem PNG ou JPEG que sirva de pintura");
    }

    av::Ref<av::MeshRenderer> renderer(game_object().get_component<av::MeshRenderer>());
    av::Material& material = renderer->material();
    texture->replaces = material.main_texture;
    material.main_texture = texture;
}

void URL_texture::avisar(const std::string& texto)
{
    if (!Aviso)
        return;
    Aviso->text = texto;
    // Switched off and on again, so that a notice already showing counts its time anew.
    Aviso->game_object().set_active(false);
    Aviso->game_object().set_active(true);
}

AV_REGISTER(URL_texture, av::field("url", &URL_texture::url), av::field("inputText", &URL_texture::inputText),
            av::field("Aviso", &URL_texture::Aviso), av::operation("skin", &URL_texture::skin))
