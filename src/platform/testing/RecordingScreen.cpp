/*
 * Stands in for a display by keeping a queue of input and a log of what was asked of it. Pushed
 * events wait in the queue until PollEvents empties it, and WaitForInput only tells whether some
 * are there. Render compares tree signatures to decide whether a frame counts as drawn, and
 * MeasureText works from fixed proportions, so its results do not depend on a font.
 */
#include "platform/testing/RecordingScreen.h"

#include <algorithm>

#include "host/log.h"

namespace testing {

namespace {
// Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as one character.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void RecordingScreen::PollEvents(std::vector<host::InputEvent>& out) {
    while (!pending_.empty()) {
        out.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
}

void RecordingScreen::PushTap(float x, float y) {
    host::InputEvent down;
    down.type = host::InputEvent::Type::PointerDown;
    down.x = x;
    down.y = y;
    // The release copies the press, so both share one position, and one PollEvents delivers them
    // together in that order.
    host::InputEvent up = down;
    up.type = host::InputEvent::Type::PointerUp;
    Push(down);
    Push(up);
}

bool RecordingScreen::WaitForInput(double seconds) {
    waits_.push_back(seconds);
    return !pending_.empty();
}

bool RecordingScreen::Render(const host::Element& root, bool force) {
    ++renderCalls_;
    uint64_t sig = host::TreeSignature(root);
    // drewOnce_ is needed because lastSignature_ starts at 0, a value that a first tree could also
    // have.
    if (!force && drewOnce_ && sig == lastSignature_) return false;
    lastSignature_ = sig;
    drewOnce_ = true;
    ++drawCount_;
    return true;
}

bool RecordingScreen::SaveScreenshot(const std::string& path, int topRows) {
    shots_.emplace_back(path, topRows);
    host::Log::Warning("Screen",
                       "the recording screen draws nothing; no picture written to " + path);
    return false;
}

bool RecordingScreen::SavePicture(const host::Element&, int width, int height,
                                  const std::string& path, int topRows) {
    // The size goes only into the log; the record keeps the path and rows, as for a screenshot.
    shots_.emplace_back(path, topRows);
    host::Log::Warning("Screen", "the recording screen draws nothing; no " + std::to_string(width) +
                                     "x" + std::to_string(height) + " picture written to " + path);
    return false;
}

host::TextSize RecordingScreen::MeasureText(host::Font, float size, std::string_view text,
                                            float wrapWidth) {
    const float charW = 0.55f * size, lineH = 1.2f * size;
    host::TextSize out;
    // Leaves before the loop, which would count one line even for empty text.
    if (text.empty()) return out;
    float widest = 0;
    int lines = 0;
    // Greedy word wrap over explicit lines, as a label lays out its text.
    size_t start = 0;
    // The <= lets a closing newline add an empty last line: "a\n" measures two lines.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        float line = 0;
        bool lineHasWord = false;
        size_t i = 0;
        ++lines;
        while (i <= para.size()) {
            size_t sp = para.find(' ', i);
            std::string_view word =
                para.substr(i, sp == std::string_view::npos ? para.npos : sp - i);
            float ww = CodePoints(word) * charW;
            float withSpace = lineHasWord ? line + charW + ww : ww;
            // A word wider than the limit stays whole, since a line breaks only after it has a
            // word. A wrapWidth of 0 or less turns wrapping off.
            if (wrapWidth > 0 && lineHasWord && withSpace > wrapWidth) {
                widest = std::max(widest, line);
                ++lines;
                line = ww;
            } else {
                line = withSpace;
            }
            lineHasWord = true;
            if (sp == std::string_view::npos) break;
            i = sp + 1;
        }
        widest = std::max(widest, line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    out.width = widest;
    out.lines = lines;
    out.height = lines * lineH;
    return out;
}

void RecordingScreen::StartTextInput() {
    // The flag holds the state while the counter holds calls, so starting twice in a row counts
    // twice.
    textInput_ = true;
    ++textInputStarts_;
}

void RecordingScreen::StopTextInput() {
    textInput_ = false;
    ++textInputStops_;
}

}  // namespace testing
