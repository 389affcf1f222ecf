/*
 * Checks what parse_script makes of a script's text: the events and header it returns, or the one
 * error it stops at. Two tests parse good text, first plain script events and then a recording,
 * and read back the fields that the events fill. A table of bad lines goes through one
 * parameterised test, which compares the whole message and expects no events. The last test feeds
 * a line nested far beyond the limit. The text is held in memory, and the file name passed along
 * shows up as the prefix of the error messages.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

using namespace av;

namespace {

TEST(InputScript, ReadsEveryKindOfEventInFrameOrder)
{
    // The click of frame 3 is written first but must come out fourth, after the events of frames 1
    // and 2, so the indexes below follow the sorted order and not the order of the text.
    auto s = parse_script(R"(# a comment
{"frame": 3, "click": "Canvas/Bonus"}
{"frame": 1, "key_down": "e"}

{"frame": 2, "key_held": "s", "frames": 4}
{"frame": 2, "key_up": "e"}
{"frame": 4, "slider": "HUD/Altura", "value": 0.25}
{"frame": 5, "type": "HUD/Url", "text": "http://127.0.0.1/a.png"}
{"frame": 6, "move": "Carro", "by": [0, 0, 5]}
// another comment
{"frame": 7, "teleport": "Carro", "position": [1, 2, 3], "rotation": [0, 90, 0]}
)",
                          "s.jsonl");
    ASSERT_EQ(s.error, "");
    // Eleven lines less two comments and a blank one leave eight events. The check is an ASSERT
    // because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(s.events.size(), 8u);
    EXPECT_EQ(s.events[0].kind, ScriptEvent::Kind::KeyDown);
    EXPECT_EQ(s.events[1].kind, ScriptEvent::Kind::KeyHeld);
    EXPECT_EQ(s.events[1].frames, 4);
    EXPECT_EQ(s.events[2].kind, ScriptEvent::Kind::KeyUp) << "same frame: file order";
    EXPECT_EQ(s.events[3].target, "Canvas/Bonus");
    // 0.25 has an exact binary form, as do the other float values compared in these tests, so
    // plain equality holds without a tolerance.
    EXPECT_EQ(s.events[4].value, 0.25f);
    EXPECT_EQ(s.events[5].text, "http://127.0.0.1/a.png");
    EXPECT_EQ(s.events[6].vector, Vec3(0, 0, 5));
    EXPECT_EQ(s.events[7].rotation, Vec3(0, 90, 0));
    EXPECT_EQ(s.events[7].line, 11);
}

TEST(InputScript, ReadsARecordingsHeaderAndWhatTheWindowAdds)
{
    // The header on the first line goes to s.recording and not to the events, so eleven lines give
    // ten events. They are already in frame order, and each index below is one less than the
    // position of its line after the header.
    auto s = parse_script(R"({"recording": 1, "scene": "menu", "seed": 7, "window": [800, 600]}
{"frame": 1, "dt": 0.0125}
{"frame": 2, "pointer_down": [10.5, 20], "window": [800, 600]}
{"frame": 2, "pointer_move": [30, 20], "pointer": 2}
{"frame": 3, "typed": "Olá"}
{"frame": 3, "field_key": "backspace"}
{"frame": 4, "focus_lost": true}
{"frame": 4, "resize": [1024, 768]}
{"frame": 5, "gamepad": "steer", "value": -0.25}
{"frame": 6, "download": "http://127.0.0.1:8000/pele.png"}
{"frame": 6, "state": {"balance": 100}}
)",
                          "r.jsonl");
    ASSERT_EQ(s.error, "");
    // Must hold before the header's fields are read through the pointer-like access below.
    ASSERT_TRUE(s.recording);
    EXPECT_EQ(s.recording->scene, "menu");
    EXPECT_EQ(s.recording->seed, 7u);
    EXPECT_EQ(s.recording->window, (Size{800, 600}));
    ASSERT_EQ(s.events.size(), 10u);
    EXPECT_EQ(s.events[0].step, 0.0125);
    EXPECT_EQ(s.events[1].point, Vec2(10.5f, 20.0f));
    EXPECT_EQ(s.events[1].window, (Size{800, 600}));
    EXPECT_EQ(s.events[2].pointer, 2);
    // The window size is optional on a pointer event: this line names none, and the size given by
    // the pointer_down before it is not carried over.
    EXPECT_FALSE(s.events[2].window);
    // Typed text arrives in target, unlike the text of a "type" event, whose target is the field's
    // path. The accented letter checks that UTF-8 comes through unchanged.
    EXPECT_EQ(s.events[3].target, "Olá");
    EXPECT_EQ(s.events[4].kind, ScriptEvent::Kind::FieldKey);
    EXPECT_EQ(s.events[5].kind, ScriptEvent::Kind::FocusLost);
    EXPECT_EQ(s.events[6].size, (Size{1024, 768}));
    EXPECT_EQ(s.events[7].value, -0.25f);
    EXPECT_EQ(s.events[8].target, "http://127.0.0.1:8000/pele.png");
    EXPECT_EQ(s.events[9].state["balance"], 100);
}

// One row of the table: the faulty line and the message expected for it, without the file and line
// prefix that the test adds.
struct BadLine {
    const char* line;
    const char* error;
};

class BadScriptLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadScriptLine, StopsWithTheLineNumberAndWhatIsWrong)
{
    auto s = parse_script(std::string("{\"frame\": 1, \"key_down\": \"e\"}\n") + GetParam().line + "\n", "s.jsonl");
    EXPECT_EQ(s.error, std::string("s.jsonl:2: ") + GetParam().error);
    EXPECT_TRUE(s.events.empty());
}

// Messages are compared in full, so rewording one in the parser means changing its row here. Large
// numbers come in two sizes: 1e39 fits a double but not a float and gets the message of its key,
// while 1e999 overflows even a double and is reported by its place in the line, such as
// /position/2/0 for the first element of the array at index 2. The frame count 4294967296 is 2 to
// the power 32, which would wrap to 0 if cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, BadScriptLine,
    ::testing::Values(BadLine{"{\"frame\": 1, \"click\": ", "malformed JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
                      BadLine{"[1]", "expected an object {\"frame\": N, ...}"},
                      BadLine{"{\"click\": \"A\"}", "expected \"frame\": a frame number from 1"},
                      BadLine{"{\"frame\": 0, \"click\": \"A\"}", "expected \"frame\": a frame number from 1"},
                      BadLine{"{\"frame\": 2}", "expected one of key_down, key_up, key_held, click, slider, drag, type, move, teleport, dt, pointer_down, pointer_move, pointer_up, typed, field_key, focus_lost, resize, gamepad, download, state"},
                      BadLine{"{\"frame\": 2, \"click\": \"A\", \"key_up\": \"e\"}", "one event per line: both \"key_up\" and \"click\""},
                      BadLine{"{\"frame\": 2, \"click\": \"A\", \"value\": 1}", "unknown key \"value\" for a click event"},
                      BadLine{"{\"frame\": 2, \"slider\": \"A\"}", "expected \"value\": a number within ±3.4e38"},
                      BadLine{"{\"frame\": 2, \"slider\": \"A\", \"value\": 1e39}", "expected \"value\": a number within ±3.4e38"},
                      BadLine{"{\"frame\": 2, \"slider\": \"A\", \"value\": 1e999}", "/value: expected a number within ±3.4e38, found the number 1e999"},
                      BadLine{"{\"frame\": 2, \"teleport\": \"A\", \"position\": [0, 2e7, 0]}", "expected \"position\": an array of 3 numbers within ±1e7"},
                      BadLine{"{\"frame\": 2, \"teleport\": \"A\", \"position\": [0, 0, [1e999]]}", "/position/2/0: expected a number within ±3.4e38, found the number 1e999"},
                      BadLine{"{\"frame\": 2, \"drag\": \"A\", \"to\": 1e39}", "expected \"to\": where along the slider, 0 (its left end) to 1 (its right end)"},
                      BadLine{"{\"frame\": 2, \"drag\": \"A\", \"to\": 1.5}", "expected \"to\": where along the slider, 0 (its left end) to 1 (its right end)"},
                                            BadLine{"{\"frame\": 2, \"move\": \"A\", \"by\": [1, 2]}", "expected \"by\": an array of 3 numbers within ±1e7"},
                      BadLine{"{\"frame\": 2, \"key_held\": \"s\", \"frames\": 0}", "expected \"frames\": a number of frames from 1 to 2147483647"},
                      BadLine{"{\"frame\": 2, \"key_held\": \"s\", \"frames\": 4294967296}", "expected \"frames\": a number of frames from 1 to 2147483647"},
                      BadLine{"{\"frame\": 2, \"pointer_down\": [1e39, 2]}", "expected \"pointer_down\": [X, Y], window pixels from the top left"},
                      BadLine{"{\"frame\": 2, \"gamepad\": \"steer\", \"value\": 1e39}", "expected \"value\": -1 to 1 for the steering, 0 to 1 for a trigger"},
                      BadLine{"{\"recording\": 1, \"scene\": \"menu\", \"seed\": 0, \"window\": [640, 480]}", "a recording's header comes first, once"},
                      BadLine{"{\"frame\": 2, \"dt\": 0}", "expected \"dt\": the frame step in seconds (more than 0, at most 10)"},
                      BadLine{"{\"frame\": 2, \"pointer_up\": [1]}", "expected \"pointer_up\": [X, Y], window pixels from the top left"},
                      BadLine{"{\"frame\": 2, \"pointer_down\": [1, 2], \"window\": [8, 8]}", "expected \"window\": [WIDTH, HEIGHT] in pixels, 16 to 8192 each"},
                      BadLine{"{\"frame\": 2, \"focus_lost\": 1}", "expected \"focus_lost\": true"},
                      BadLine{"{\"frame\": 2, \"gamepad\": \"throttle\", \"value\": -0.5}", "expected \"value\": -1 to 1 for the steering, 0 to 1 for a trigger"},
                      BadLine{"{\"frame\": 2, \"gamepad\": \"horn\", \"value\": 1}", "expected \"gamepad\": \"steer\", \"throttle\" or \"brake\""}));

}

TEST(InputScript, ALineNestedPastTheLimitIsRefusedWithThePointer)
{
    // At this depth a reader that recursed once for each bracket could exhaust the stack, so the
    // limit has to act during parsing.
    auto s = parse_script(std::string(100000, '[') + std::string(100000, ']') + "\n", "s.jsonl");
    std::string pointer;
    // The outermost array has an empty pointer and each level inside adds one "/0", so the first
    // array past the limit, the 257th, is named by 256 steps.
    for (int i = 0; i < 256; ++i)
        pointer += "/0";
    EXPECT_EQ(s.error, "s.jsonl:1: " + pointer + ": expected arrays and objects nested at most 256 deep, found deeper nesting");
}

