// Sliders: the finger sets the value along the bar; code sets it without a
// report.

#include "UiFixture.h"

#include <vector>

#include "engine/ui/Slider.h"

using namespace engine;

namespace {

class SliderTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        slider = ui::Slider::create();
        slider->setBarTexture(solid(200, 10, {80, 80, 80, 255}));
        slider->setProgressBarTexture(solid(200, 10, {0, 200, 0, 255}));
        slider->setBallTexture(solid(30, 30, {255, 255, 255, 255}));
        slider->setPosition(375, 600); // the bar spans x 275..475
        slider->setPercentChangedCallback([this](ui::Slider*, int p) { reports.push_back(p); });
        scene->addChild(slider);
    }
    std::shared_ptr<ui::Slider> slider;
    std::vector<int> reports;
};

TEST_F(SliderTest, FingerSetsThePercentAlongTheBar) {
    host.touchBegan({325, 600});
    EXPECT_EQ(slider->getPercent(), 25);
    host.touchMoved({425, 612}); // the ball is taller than the bar
    EXPECT_EQ(slider->getPercent(), 75);
    host.touchMoved({900, 600}); // past the end
    host.touchEnded({900, 600});
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_EQ(reports, (std::vector<int>{25, 75, 100}));
}

TEST_F(SliderTest, ProgressIsDrawnUpToTheValueOnly) {
    slider->setPercent(50);
    host.step(1);
    EXPECT_EQ(host.pixelAtDesign({300, 598}).g, 200); // filled part
    EXPECT_EQ(host.pixelAtDesign({450, 598}).g, 80);  // the rest of the bar
}

TEST_F(SliderTest, CodeClampsAndDoesNotReport) {
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-3);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SliderTest, DisabledSliderKeepsItsValue) {
    slider->setPercent(40);
    slider->setEnabled(false);
    tap({450, 600});
    EXPECT_EQ(slider->getPercent(), 40);
}

} // namespace
