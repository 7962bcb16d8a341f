// Resource identifiers shared by the .rc files and the code.
#ifndef RESOURCES_RESOURCE_IDS_H_
#define RESOURCES_RESOURCE_IDS_H_

#define IDI_KORVEL_INSTALLER 900

// Strings of the plain installation error box.
#define IDS_INSTALL_ERROR_CAPTION 484
#define IDS_INSTALL_ERROR_TEXT 485
#define IDS_CPU_LACKS_SSE2 486
#define IDS_CPU_LACKS_SSE3 487

#endif  // RESOURCES_RESOURCE_IDS_H_
