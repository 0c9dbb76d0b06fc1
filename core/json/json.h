#pragma once

// The JSON wrapper: documents, views, object and array handles.
#include "core/json/json_array.h"
#include "core/json/json_document.h"
#include "core/json/json_object.h"
#include "core/json/json_value_base.h"
