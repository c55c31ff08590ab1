#pragma once
#include "GallerySheet.h"

// Adds every image of the resource folder, drawn on the grounds they are used on.
void AddImages(GallerySheet& sheet);
// Adds every control of the kit in each of its states, texts in the current language.
void AddWindowlessControls(GallerySheet& sheet);
void AddWidgetControls(GallerySheet& sheet);
void AddHuds(GallerySheet& sheet);
