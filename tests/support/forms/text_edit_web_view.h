// The registry windows' HTML view without the HTML engine (which only the "web" tests
// start): the document shown in a read-only text edit.
#pragma once

#include <QTextEdit>

#include <memory>
#include <string>

#include "registries/forms/registry_form.h"
#include "support/temp_home.h"

namespace qv::test {

class TTextEditWebView final : public TRegistryWebView {
 public:
  explicit TTextEditWebView(QWidget* parent) : edit_(new QTextEdit(parent)) { edit_->setReadOnly(true); }
  QWidget* Widget() override { return edit_; }
  void Clear() override { edit_->clear(); }
  void LoadFile(const std::string& path) override { edit_->setHtml(QString::fromStdString(ReadBytes(path))); }
  void SetBody(const std::u16string& html) override { edit_->setHtml(QString::fromStdU16String(html)); }
  std::string DocumentToSave() override { return edit_->toPlainText().toStdString(); }
  std::u16string PlainText() override { return edit_->toPlainText().toStdU16String(); }
  bool ReadFailed() const override { return false; }
  bool Modified() override { return false; }
  void SetModified(bool) override {}
  void SetEditing(bool) override {}
  void SetReadOnly(bool) override {}
  void SetDefaultFont(const TFont&) override {}

 private:
  QTextEdit* edit_;
};

}  // namespace qv::test
