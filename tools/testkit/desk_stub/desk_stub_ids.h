// Resource and control ids of the test-kit Display Properties, shared by its resource script and
// its code.
#pragma once

#define IDD_DESK_STUB 100
#define IDC_DESK_STUB_PAGE 1001

#define IDS_DESK_STUB_NAME 1
#define IDS_DESK_STUB_INFO 2
#define IDS_DESK_STUB_PAGE 3
#define IDS_DESK_STUB_TITLE 4

// The mark by which the kit's set-up tells its own desk.cpl from anybody else's.
#define DESK_STUB_MARK_RESOURCE "SSI_DESK_STUB"
#define DESK_STUB_MARK_TEXT "ssinstaller test kit: Display Properties stub"
