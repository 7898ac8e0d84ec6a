#pragma once
// A screen for unit tests: draws nothing, but decides like a real screen whether a frame
// would be drawn, measures text roughly, and plays back input the test pushes.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "host/screen.h"

namespace testing {

class RecordingScreen : public host::Screen {
 public:
    bool Headless() const override { return true; }
    int PixelWidth() const override { return 1080; }
    int PixelHeight() const override { return 1920; }
    host::Rect Viewport() const override { return host::Rect{0, 0, 1080, 1920}; }

    void PollEvents(std::vector<host::InputEvent>& out) override;
    // Sleeps not at all (the tests run on a virtual clock), but records each wait asked for.
    bool WaitForInput(double seconds) override;
    bool Render(const host::Element& root, bool force = false) override;
    // Records the request; nothing is drawn, so no file is written and false is returned.
    bool SaveScreenshot(const std::string& path, int topRows = 0) override;
    // The same for a picture of another size: recorded with its rows, nothing written.
    bool SavePicture(const host::Element& root, int width, int height, const std::string& path,
                     int topRows = 0) override;
    // Every character is 0.55 of the size wide, lines are 1.2 sizes high, words wrap.
    host::TextSize MeasureText(host::Font font, float size, std::string_view text,
                               float wrapWidth) override;
    void StartTextInput() override;
    void StopTextInput() override;

    // Input the next PollEvents returns.
    void Push(host::InputEvent event) { pending_.push_back(std::move(event)); }
    void PushTap(float x, float y);

    // Frames that would have been drawn.
    int DrawCount() const { return drawCount_; }
    int RenderCalls() const { return renderCalls_; }
    const std::vector<double>& Waits() const { return waits_; }
    bool TextInputActive() const { return textInput_; }
    int TextInputStarts() const { return textInputStarts_; }
    int TextInputStops() const { return textInputStops_; }
    const std::vector<std::pair<std::string, int>>& ShotRequests() const { return shots_; }

 private:
    std::deque<host::InputEvent> pending_;
    uint64_t lastSignature_ = 0;
    bool drewOnce_ = false;
    int drawCount_ = 0;
    int renderCalls_ = 0;
    bool textInput_ = false;
    int textInputStarts_ = 0;
    int textInputStops_ = 0;
    std::vector<std::pair<std::string, int>> shots_;
    std::vector<double> waits_;
};

}  // namespace testing
