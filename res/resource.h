// SPDX-License-Identifier: MIT
// Resource and command identifiers.
#pragma once

// Dialogs
#define IDD_MAIN 101
#define IDD_FILE_CHOOSER 109
#define IDD_DIR_CHOOSER 126
#define IDD_NEARBY_CHOOSER 140

// Soft-key bars (SHMENUBAR) and menus
#define IDR_MAIN_MENUBAR 102
#define IDR_OKCANCEL_MENUBAR 115

// Commands
#define IDM_MENU 103
#define IDM_EXIT 104
#define IDM_SELECT_FILE 107
#define IDM_SEND 108
#define IDM_CANCEL 116
#define IDM_OK 117
#define IDM_SELECT_DIR 128
#define IDM_STOP 130
#define IDM_ABOUT 132
#define IDM_NEARBY 141
// Who may send: three radio items, in this order.
#define IDM_RECEIVE_EVERYONE 150
#define IDM_RECEIVE_ASK 151
#define IDM_RECEIVE_OFF 152

// Strings
#define IDS_EXIT 105
#define IDS_MENU 106
#define IDS_CANCEL 118
#define IDS_OK 119

// Controls of the main dialog
#define IDC_STATUS 110
#define IDC_BROWSE_FILE 111
#define IDC_FILE_PATH 112
#define IDC_PROGRESS 113
#define IDC_SEND 114
#define IDC_LOCAL_IP 121
#define IDC_RECIPIENT_IP 122
#define IDC_STORE_PATH 123
#define IDC_BROWSE_DIR 125
#define IDC_STOP 131

// Controls of the choosers
#define IDC_FILE_LIST 120
#define IDC_DIR_TREE 127
#define IDC_NEARBY_LIST 142
#define IDC_NEARBY_NOTE 143

// Bitmaps and icons
#define IDB_FOLDERS 129
#define IDI_APP 124
