// Everything a host needs to load the motes module and drive its objects:
// the five entry points, the object interfaces (shapes, effects, the editing
// interface, editor companions), the services and document model the host
// implements for them, the records that cross the boundary and the keys.
// Compiles on its own with a bare C++17 standard library (<cstdint>,
// <cstddef>) and next to <windows.h>.
#pragma once

#include "motes/attach_image_record.h"
#include "motes/bitmap_data.h"
#include "motes/dom.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/entry_points.h"
#include "motes/file_exchange.h"
#include "motes/host_services.h"
#include "motes/interface_destructor.h"
#include "motes/keys.h"
#include "motes/wide_char.h"
