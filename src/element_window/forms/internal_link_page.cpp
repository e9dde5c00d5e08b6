#include "element_window/forms/internal_link_page.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Blocks every request for a local file outside the folders the page may show.
class TLocalFilesInterceptor final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (url.isLocalFile() && !LocalFileMayBeShown(url.toLocalFile())) info.block(true);
  }
};

}  // namespace

bool LocalFileMayBeShown(const QString& path) {
  const QString file = QFileInfo(path).canonicalFilePath();
  if (file.isEmpty()) return false;
  return Beneath(file, CanonicalFolder(ProgramFolder())) || Beneath(file, CanonicalFolder(OpenCollectionFolder()));
}

TInternalLinkPage::TInternalLinkPage(QObject* parent, std::function<bool(const std::string&)> internalLink,
                                     std::function<bool()> followLink)
    : QWebEnginePage(parent), internalLink_(std::move(internalLink)), followLink_(std::move(followLink)) {
  setUrlRequestInterceptor(new TLocalFilesInterceptor(this));
}

bool TInternalLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (type == NavigationTypeLinkClicked && internalLink_) {
    // The keys are looked for in the address as written, parentheses unescaped.
    const std::string target = url.toString(QUrl::FullyDecoded).toStdString();
    if (internalLink_(target)) return false;
  }
  if (type == NavigationTypeLinkClicked && isMainFrame && followLink_) return followLink_();
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

}  // namespace qv
