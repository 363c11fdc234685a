// Resource ids of the demo screen saver, shared by its resource script and its code.
#pragma once

#define IDI_SAVER 1
#define IDD_SETTINGS 100
#define IDC_DESCRIPTION 101
#define IDC_DATA_FOLDER 102
#define IDC_ITEM_COUNT 103
