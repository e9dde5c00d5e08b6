#include "element_window/forms/internal_link_page.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include "foundation/current_path.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// A folder of the file system as the file names of Qt spell it, symlinks resolved; ""
// when it does not exist.
QString CanonicalFolder(const std::string& path) {
  if (path.empty()) return QString();
  return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).canonicalFilePath();
}

bool Beneath(const QString& file, const QString& folder) {
  return !folder.isEmpty() && (file == folder || file.startsWith(folder.endsWith(u'/') ? folder : folder + u'/'));
}

// A local file's address without the parts that name a place in it or ask it something.
QUrl FileAddress(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery); }

}  // namespace

// Blocks every request for a local file outside the folders the page may show, but for
// the page itself that a link the user followed leads to.
class TLocalFilesInterceptor final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void Followed(const QUrl& url) { followed_.insert(FileAddress(url)); }
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile() || LocalFileMayBeShown(url.toLocalFile())) return;
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && followed_.contains(FileAddress(url)))
      return;
    info.block(true);
  }

 private:
  QSet<QUrl> followed_;
};

bool LocalFileMayBeShown(const QString& path) {
  const QString file = QFileInfo(path).canonicalFilePath();
  if (file.isEmpty()) return false;
  return Beneath(file, CanonicalFolder(ProgramFolder())) || Beneath(file, CanonicalFolder(OpenCollectionFolder()));
}

TInternalLinkPage::TInternalLinkPage(QObject* parent, std::function<bool(const std::string&)> internalLink,
                                     std::function<bool()> followLink)
    : QWebEnginePage(parent), internalLink_(std::move(internalLink)), followLink_(std::move(followLink)) {
  localFiles_ = new TLocalFilesInterceptor(this);
  setUrlRequestInterceptor(localFiles_);
}

bool TInternalLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (type == NavigationTypeLinkClicked && internalLink_) {
    // The keys are looked for in the address as written, parentheses unescaped.
    const std::string target = url.toString(QUrl::FullyDecoded).toStdString();
    if (internalLink_(target)) return false;
  }
  if (type == NavigationTypeLinkClicked && isMainFrame) {
    if (followLink_ && !followLink_()) return false;
    if (url.isLocalFile()) localFiles_->Followed(url);
    return true;
  }
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

}  // namespace qv
