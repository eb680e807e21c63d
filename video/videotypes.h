#pragma once
// Codes and texts shared by the play windows and the split-window grid.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcVideo)

// Button codes of a play window.
enum Btn_type_EX {
    BTN_STOP = 0,
    BTN_RECORD = 1,
    BTN_CAPTURE = 2,
    BTN_AUDIO = 3,
    BTN_OPEN = 4,
    BTN_PLAY = 5,
    BTN_FAST = 6,
    BTN_SLOW = 7,
    BTN_CONFIG = 8,
};

// Message kinds a play window shows.
enum WndMessage_type {
    MSG_POSITION = 0,
    MSG_SPEED = 1,
    MSG_TITLE = 3,
    MSG_SURFACE = 4,
};

// Text of the video-window panels: "String/<key>" of the language file given to
// CVideoWnd::SetLanguageFile, or the key itself.
QString GetLangText(const QString &key);
// The skin folder given to CVideoWnd::SetSkinPath ("" before that).
QString GetSkinPath();

namespace videoshared {
void setLanguageFile(const QString &path);
void forgetLanguageFile();
void setSkinPath(const QString &path);
// The compiled-in pictures of the play windows.
void initResources();
} // namespace videoshared
