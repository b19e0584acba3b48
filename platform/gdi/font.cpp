// SPDX-License-Identifier: MIT
// Fonts as the program describes them (LOGFONTW) over Qt fonts. A positive
// height is the height of a line (cell) in pixels, a negative one the height
// of the characters; a face name of "MS Shell Dlg", or none, means the host's
// standard UI font.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <cwchar>
#include <new>
#include <set>

#include "platform/base/mutex.h"
#include "platform/gdi/gdi.h"
#include "platform/window/internal/font_object.h"
#include "platform/window/internal/ui_thread.h"

namespace {

// Fonts made by CreateFontIndirectW; only these are deleted by DeleteObject
// (a dialog's own font belongs to the dialog).
Mutex g_fontsLock;
std::set<FontObject*> g_createdFonts GUARDED_BY(g_fontsLock);

QFont FontFromLogFont(const LOGFONTW& lf) {
    QFont font = QApplication::font();
    WCHAR face[LF_FACESIZE + 1] = {};
    wmemcpy(face, lf.lfFaceName, LF_FACESIZE);
    QString family = QString::fromWCharArray(face);
    if (!family.isEmpty() && family != QLatin1String("MS Shell Dlg"))
        font.setFamily(family);
    if (lf.lfHeight < 0) {
        font.setPixelSize(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // The largest pixel size whose line fits the cell height.
        int size = lf.lfHeight;
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > lf.lfHeight)
            font.setPixelSize(--size);
    }
    if (lf.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic);
    font.setUnderline(lf.lfUnderline);
    font.setStrikeOut(lf.lfStrikeOut);
    return font;
}

void LogFontFromFont(const QFont& font, LOGFONTW& lf) {
    lf = LOGFONTW{};
    lf.lfHeight = -QFontInfo(font).pixelSize();
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic();
    lf.lfUnderline = font.underline();
    lf.lfStrikeOut = font.strikeOut();
    std::wstring family = font.family().toStdWString();
    family.copy(lf.lfFaceName, std::min<size_t>(family.size(), LF_FACESIZE - 1));
}

} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
    if (!logFont)
        return nullptr;
    return CallOnUiThread<HFONT>([logFont]() -> HFONT {
        FontObject* object = new (std::nothrow) FontObject;
        if (!object)
            return nullptr;
        try {
            object->font = FontFromLogFont(*logFont);
            MutexLock guard(g_fontsLock);
            g_createdFonts.insert(object);
        } catch (...) {
            delete object;
            return nullptr;
        }
        return HandleOfFont(object);
    });
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    if (!object)
        return 0;
    if (!buffer)
        return sizeof(LOGFONTW);
    if (size < (int)sizeof(LOGFONTW))
        return 0;
    FontObject* font = FontOfHandle(static_cast<HFONT>(object));
    RunOnUiThread([font, buffer] { LogFontFromFont(font->font, *static_cast<LOGFONTW*>(buffer)); });
    return sizeof(LOGFONTW);
}

BOOL DeleteObject(HGDIOBJ object) {
    FontObject* font = FontOfHandle(static_cast<HFONT>(object));
    {
        MutexLock guard(g_fontsLock);
        if (!g_createdFonts.erase(font))
            return FALSE;
    }
    RunOnUiThread([font] { delete font; });
    return TRUE;
}
