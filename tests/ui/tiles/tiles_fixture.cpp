/*
 * Reads screenshots for the tile tests: one pixel as RGB565, a count of exact matches, or a
 * freshly painted Display.
 */
#include "tiles_fixture.h"

#include "platform/asset.h"
#include "widgets/ui_toolkit.h"

#include <QCoreApplication>

namespace tiles_test {

lvq::color_t pixel565(const QImage &shot, int x, int y) {
    return lvq::rgb888_to_rgb565(shot.pixel(x, y));
}

// Pixels outside the screenshot are skipped, so the area may overhang it.
int count_color(const QImage &shot, const lvq::Area &a, lvq::color_t color) {
    int n = 0;
    for (int y = a.y1; y <= a.y2; ++y)
        for (int x = a.x1; x <= a.x2; ++x)
            if (x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && pixel565(shot, x, y) == color)
                ++n;
    return n;
}

QImage TilesTest::shot() {
    pass();
    return lvq::ui_test_screenshot();
}

} // namespace tiles_test
