// The window's pictures are RCDATA resources by id. Several ids show the same picture (a brand's
// variant that looks like the default, the first-screen-off copy of a background); the picture is
// embedded once, under one id, and the others are looked up through this table.
#ifndef LITE_INSTALLER_UI_IMAGE_IDS_H_
#define LITE_INSTALLER_UI_IMAGE_IDS_H_

namespace lite_installer {

// The id under which the picture asked for as |id| is embedded (|id| itself when it is no alias).
int EmbeddedImageId(int id);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_IMAGE_IDS_H_
