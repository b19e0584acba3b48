// SPDX-License-Identifier: MIT
// Starts the real program, puts example values into its fields as a user
// would see them during a transfer, and saves the device screen as a PNG file;
// draws the program's icon at the sizes a desktop installs, as PNG files and
// as SVG, from the same design. The outputs come from the environment, either
// may be unset: ZAPREL_SCREENSHOT (the screen's PNG) and ZAPREL_ICONS (a
// directory for zaprel-SIZE.png and zaprel.svg).
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "res/icon_design.h"
#include "res/resource.h"
#include "tests/support/main_window.h"

namespace {

std::wstring Wide(const char* text) {
    std::wstring out;
    for (const char* p = text; *p; ++p)
        out.push_back((wchar_t)(unsigned char)*p);
    return out;
}

std::string Hex(const icondesign::Color& color) {
    char text[8];
    auto channel = [](double v) { return (int)std::lround(255 * v); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(color.r), channel(color.g),
                  channel(color.b));
    return text;
}

// The design as SVG: the same tile, gradient and arrow outlines on the same grid.
std::string IconSvg() {
    using namespace icondesign;
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- SPDX-License-Identifier: MIT -->\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kGrid << "\" height=\"" << kGrid
        << "\" viewBox=\"0 0 " << kGrid << " " << kGrid << "\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\""
        << kTileLow << "\" x2=\"0\" y2=\"" << kTileHigh << "\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << Hex(kTileTop) << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << Hex(kTileBottom) << "\"/>\n"
        << "    </linearGradient>\n"
        << "  </defs>\n"
        << "  <rect x=\"" << kTileLow << "\" y=\"" << kTileLow << "\" width=\""
        << kTileHigh - kTileLow << "\" height=\"" << kTileHigh - kTileLow << "\" rx=\""
        << kTileRadius << "\" fill=\"url(#tile)\"/>\n";
    for (const Arrow& arrow : kArrows) {
        double points[14];
        ArrowOutline(arrow, points);
        svg << "  <polygon fill=\"" << Hex(arrow.color) << "\" points=\"";
        for (int i = 0; i < 14; i += 2)
            svg << (i ? " " : "") << points[i] << "," << points[i + 1];
        svg << "\"/>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

} // namespace

TEST(Screenshot, MainWindow) {
    const char* screen = std::getenv("ZAPREL_SCREENSHOT");
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_TRUE(uitest::WaitUntil([&] {
            WCHAR status[64] = {};
            GetWindowTextW(GetDlgItem(main, IDC_STATUS), status, 64);
            return std::wstring(status) == L"Server running";
        }));
        SetWindowTextW(GetDlgItem(main, IDC_LOCAL_IP), L"192.0.2.20");
        SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), L"192.0.2.7");
        SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), L"\\home\\ann\\Documents\\report.pdf");
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), L"\\home\\ann\\Incoming\\");
        SetWindowTextW(GetDlgItem(main, IDC_STATUS), L"Sending ( 812.40 kb/sec)");
        SendDlgItemMessageW(main, IDC_PROGRESS, PBM_SETPOS, 42, 0);
        EnableWindow(GetDlgItem(main, IDC_SEND), FALSE);
        EnableWindow(GetDlgItem(main, IDC_STOP), TRUE);
        if (screen) {
            EXPECT_TRUE(uitest::GrabScreen(Wide(screen).c_str()));
        }
    });
    EXPECT_EQ(0, code);
}

TEST(Screenshot, Icons) {
    const char* directory = std::getenv("ZAPREL_ICONS");
    if (!directory)
        GTEST_SKIP() << "ZAPREL_ICONS is not set";
    const std::string base = std::string(directory) + "/zaprel";
    for (int size : {48, 64, 96, 128, 256}) {
        std::vector<std::uint32_t> pixels(size * size);
        icondesign::Draw(size, pixels.data());
        QImage image(reinterpret_cast<const uchar*>(pixels.data()), size, size, size * 4,
                     QImage::Format_ARGB32);
        std::string path = base + "-" + std::to_string(size) + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    }
    std::ofstream svg(base + ".svg", std::ios::binary | std::ios::trunc);
    svg << IconSvg();
    svg.close();
    EXPECT_TRUE(svg) << base << ".svg";
}
