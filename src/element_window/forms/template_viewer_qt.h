// The template window as the template registry window's viewer.
#pragma once

#include <memory>

#include "registries/forms/registry_form.h"

class QWidget;

namespace qv {

class TDatabase;

// A template window inside `parent`; the viewer frees it when it goes.
std::unique_ptr<TTemplateViewer> MakeTemplateViewer(TDatabase& db, QWidget* parent);

}  // namespace qv
