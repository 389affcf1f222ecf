// make_icon: draws the game's icon, a car on the avenue towards the town at sunset,
// and writes it as an SVG and as PNGs of the sizes the desktop's icon theme asks for.
//
//   make_icon [DIR]          writes avenida.svg and avenida_64.png, _128, _256 into DIR
//                            (default packaging/icons)
//   make_icon --check DIR    exits 1 unless DIR holds what this program makes
//
// One list of shapes, in a 256-unit square, serves both: the SVG lists them, the PNGs
// rasterise them with 8×8 samples a pixel, so the two never drift apart. Every shape
// is clipped to the rounded badge, whose edge is the PNG's alpha.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace {

struct Point {
    double x, y;
};
struct Rect { // a rectangle with rounded corners of radius r (0: square)
    double x, y, w, h, r;
};
struct Circle {
    double cx, cy, r;
};
struct Polygon {
    std::vector<Point> points;
};
using Geometry = std::variant<Rect, Circle, Polygon>;

struct Shape {
    Geometry geometry;
    unsigned colour; // 0xRRGGBB
};

constexpr Rect badge{8, 8, 240, 240, 48};

// Back to front.
const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> list = {
        {Rect{0, 0, 256, 150, 0}, 0xf08a4b},  // evening sky
        {Rect{0, 96, 256, 54, 0}, 0xf6b35a},  // the glow over the horizon
        {Circle{186, 96, 30}, 0xffe08a},      // the sun going down behind the town
        // The town's skyline.
        {Rect{20, 104, 30, 46, 0}, 0x5b4a6e},
        {Rect{50, 86, 24, 64, 0}, 0x4a3d5c},
        {Rect{74, 116, 22, 34, 0}, 0x5b4a6e},
        {Rect{156, 110, 26, 40, 0}, 0x4a3d5c},
        {Rect{182, 92, 22, 58, 0}, 0x5b4a6e},
        {Rect{204, 120, 34, 30, 0}, 0x4a3d5c},
        {Rect{0, 150, 256, 106, 0}, 0x3f7d3a}, // grass
        // The avenue running to the horizon, its kerbs and its centre line.
        {Polygon{{{108, 150}, {148, 150}, {250, 256}, {6, 256}}}, 0x9a9aa0},
        {Polygon{{{111, 150}, {145, 150}, {238, 256}, {18, 256}}}, 0x34373e},
        {Polygon{{{127, 154}, {129, 154}, {130, 166}, {126, 166}}}, 0xffd23a},
        {Polygon{{{125.5, 176}, {130.5, 176}, {132, 194}, {124, 194}}}, 0xffd23a},
        // The car, seen from behind: wheels, body, cabin, rear window, lights, plate.
        {Rect{84, 214, 22, 22, 4}, 0x141518},
        {Rect{150, 214, 22, 22, 4}, 0x141518},
        {Polygon{{{104, 158}, {152, 158}, {164, 186}, {92, 186}}}, 0x1f4fae},
        {Polygon{{{108, 164}, {148, 164}, {156, 183}, {100, 183}}}, 0x9ed2f2},
        {Rect{76, 180, 104, 44, 12}, 0x2a62c9},
        {Rect{82, 190, 26, 10, 3}, 0xff3b2f},
        {Rect{148, 190, 26, 10, 3}, 0xff3b2f},
        {Rect{114, 204, 28, 12, 2}, 0xf2f2f2},
    };
    return list;
}

bool inside(const Rect& r, Point p)
{
    const double qx = std::clamp(p.x, r.x + r.r, r.x + r.w - r.r);
    const double qy = std::clamp(p.y, r.y + r.r, r.y + r.h - r.r);
    if (p.x < r.x || p.x > r.x + r.w || p.y < r.y || p.y > r.y + r.h)
        return false;
    return (p.x - qx) * (p.x - qx) + (p.y - qy) * (p.y - qy) <= r.r * r.r;
}
bool inside(const Circle& c, Point p) { return (p.x - c.cx) * (p.x - c.cx) + (p.y - c.cy) * (p.y - c.cy) <= c.r * c.r; }
bool inside(const Polygon& g, Point p) // even-odd rule
{
    bool in = false;
    for (std::size_t i = 0, j = g.points.size() - 1; i < g.points.size(); j = i++) {
        const Point a = g.points[i], b = g.points[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}
bool inside(const Geometry& g, Point p)
{
    return std::visit([p](const auto& shape) { return inside(shape, p); }, g);
}

std::string hex(unsigned colour)
{
    char s[8];
    std::snprintf(s, sizeof s, "#%06x", colour);
    return s;
}
std::string num(double v)
{
    char s[32];
    std::snprintf(s, sizeof s, "%g", v);
    return s;
}

std::string svg_element(const Geometry& g, const std::string& fill)
{
    if (auto* r = std::get_if<Rect>(&g))
        return "<rect x=\"" + num(r->x) + "\" y=\"" + num(r->y) + "\" width=\"" + num(r->w) + "\" height=\"" +
               num(r->h) + (r->r > 0 ? "\" rx=\"" + num(r->r) : std::string()) + "\"" + fill + "/>";
    if (auto* c = std::get_if<Circle>(&g))
        return "<circle cx=\"" + num(c->cx) + "\" cy=\"" + num(c->cy) + "\" r=\"" + num(c->r) + "\"" + fill + "/>";
    std::string points;
    for (const Point& p : std::get<Polygon>(g).points)
        points += (points.empty() ? "" : " ") + num(p.x) + "," + num(p.y);
    return "<polygon points=\"" + points + "\"" + fill + "/>";
}

std::string svg()
{
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                    "  <defs><clipPath id=\"badge\">" +
                    svg_element(badge, "") + "</clipPath></defs>\n  <g clip-path=\"url(#badge)\">\n";
    for (const Shape& shape : shapes())
        s += "    " + svg_element(shape.geometry, " fill=\"" + hex(shape.colour) + "\"") + "\n";
    return s + "  </g>\n</svg>\n";
}

// RGBA, straight alpha.
std::vector<unsigned char> raster(int size)
{
    constexpr int samples = 8;
    const double unit = 256.0 / size;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Which samples of this pixel lie in the badge, then each shape's share of them.
            std::array<Point, samples * samples> points;
            std::array<bool, samples * samples> in_badge;
            int badge_count = 0;
            for (int k = 0; k < samples * samples; ++k) {
                points[k] = {(px + (k % samples + 0.5) / samples) * unit, (py + (k / samples + 0.5) / samples) * unit};
                in_badge[k] = inside(badge, points[k]);
                badge_count += in_badge[k];
            }
            double rgb[3] = {0, 0, 0}, alpha = 0; // premultiplied
            if (badge_count > 0)
                for (const Shape& shape : shapes()) {
                    int count = 0;
                    for (int k = 0; k < samples * samples; ++k)
                        count += in_badge[k] && inside(shape.geometry, points[k]);
                    const double c = double(count) / (samples * samples);
                    for (int ch = 0; ch < 3; ++ch)
                        rgb[ch] = rgb[ch] * (1 - c) + ((shape.colour >> (16 - 8 * ch)) & 0xff) / 255.0 * c;
                    alpha = alpha * (1 - c) + c;
                }
            unsigned char* out = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
            for (int ch = 0; ch < 3; ++ch)
                out[ch] = alpha > 0 ? static_cast<unsigned char>(std::lround(rgb[ch] / alpha * 255)) : 0;
            out[3] = static_cast<unsigned char>(std::lround(alpha * 255));
        }
    return pixels;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A committed PNG passes when it decodes to the same pixels, give or take one step of
// rounding: the encoder's bytes are not what is checked.
bool same_picture(const std::filesystem::path& path, const std::vector<unsigned char>& pixels, int size)
{
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    bool same = data && w == size && h == size;
    for (std::size_t i = 0; same && i < pixels.size(); ++i)
        same = std::abs(int(data[i]) - int(pixels[i])) <= 1;
    stbi_image_free(data);
    return same;
}

}

int main(int argc, char** argv)
{
    const bool check = argc > 1 && std::string(argv[1]) == "--check";
    const std::filesystem::path dir = argc > (check ? 2 : 1) ? argv[check ? 2 : 1] : "packaging/icons";
    int failures = 0;
    auto report = [&](const std::filesystem::path& path, bool ok) {
        if (!ok) {
            std::fprintf(stderr, check ? "make_icon: %s differs from what make_icon draws; run make_icon %s\n"
                                       : "make_icon: cannot write %s\n", path.c_str(), dir.c_str());
            ++failures;
        } else if (!check) {
            std::printf("%s\n", path.c_str());
        }
    };
    if (!check)
        std::filesystem::create_directories(dir);

    const std::string vector = svg();
    const auto svg_path = dir / "avenida.svg";
    if (check) {
        report(svg_path, read_file(svg_path) == vector);
    } else {
        std::ofstream out(svg_path, std::ios::binary);
        out << vector;
        report(svg_path, bool(out));
    }
    for (int size : {64, 128, 256}) {
        const auto pixels = raster(size);
        const auto path = dir / ("avenida_" + std::to_string(size) + ".png");
        report(path, check ? same_picture(path, pixels, size)
                           : stbi_write_png(path.c_str(), size, size, 4, pixels.data(), size * 4) != 0);
    }
    return failures == 0 ? 0 : 1;
}
