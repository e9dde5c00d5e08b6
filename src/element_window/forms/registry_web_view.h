// The registry window's HTML view: the program's web view (scripts off, the program's own
// scripts in their own world) showing and editing the text members of the text and
// lexicon windows.
#pragma once

#include <memory>

#include "registries/forms/registry_form.h"

class QWidget;

namespace qv {

std::unique_ptr<TRegistryWebView> MakeRegistryWebView(QWidget* parent);

}  // namespace qv
