#include "element_window/forms/internal_link_page.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <cctype>

#include "foundation/current_path.h"
#include "foundation/desktop.h"
#include "platform/program_folder.h"
#include "registries/element_names.h"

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

std::string InternalLinkTarget(const QUrl& url) {
  // The engine escapes what an address may not hold (a blank as "%20") and leaves a lone
  // "%" as it stands; Qt then takes every "%" of an address with a lone one for a letter
  // and escapes it again, as "%25". Such an address, decoded once, still holds its lone
  // "%" and only the engine's escapes: it is decoded once more.
  const std::string encoded = url.toEncoded().toStdString();
  const std::string target = PercentDecode(encoded);
  const auto anyPercent = [](const std::string& text, auto&& test) {
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
      if (test(text, at)) return true;
    return false;
  };
  const bool lonePercent = anyPercent(target, [](const std::string& text, std::size_t at) {
    return at + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at + 1])) ||
           !std::isxdigit(static_cast<unsigned char>(text[at + 2]));
  });
  const bool otherEscape =
      anyPercent(encoded, [](const std::string& text, std::size_t at) { return text.compare(at, 3, "%25") != 0; });
  return lonePercent && !otherEscape ? PercentDecode(target) : target;
}

bool LocalFileMayBeShown(const QString& path) {
  const QString file = QFileInfo(path).canonicalFilePath();
  if (file.isEmpty()) return false;
  return Beneath(file, CanonicalFolder(ProgramFolder())) || Beneath(file, CanonicalFolder(OpenCollectionFolder()));
}

namespace {

// Texts of earlier versions hold internal links typed behind "http://"
// ("http://QuelvaronElementNo=(2)"): the engine takes the key for a web host, which it
// cannot reach, and would show its error page. As such an anchor is clicked, it leads
// to the internal address alone, which comes to the program as any internal link does;
// the text keeps its address as stored.
QWebEngineScript WebInternalLinkScript() {
  QString keys;
  for (const char* key : {kElementNoKey, kElementTitleKey, kRegistryMemberKey, kSlotFileKey}) {
    QString name = QString::fromLatin1(key);
    name.chop(2);  // "=("
    keys += (keys.isEmpty() ? QString() : QStringLiteral("|")) + name;
  }
  QWebEngineScript script;
  script.setName(QStringLiteral("qvWebInternalLinks"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(QStringLiteral(
      "document.addEventListener('click', function (e) {"
      "  var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;"
      "  if (!a) return;"
      "  var stored = a.getAttribute('href');"
      "  var m = /^\\s*https?:\\/+((?:%1)=\\(.*?)\\/?\\s*$/i.exec(stored);"
      "  if (!m) return;"
      "  a.setAttribute('href', m[1]);"
      "  setTimeout(function () { a.setAttribute('href', stored); }, 0);"
      "}, true);").arg(keys));
  return script;
}

}  // namespace

TInternalLinkPage::TInternalLinkPage(QObject* parent, std::function<bool(const std::string&)> internalLink,
                                     std::function<bool()> followLink)
    : QWebEnginePage(parent), internalLink_(std::move(internalLink)), followLink_(std::move(followLink)) {
  localFiles_ = new TLocalFilesInterceptor(this);
  setUrlRequestInterceptor(localFiles_);
  scripts().insert(WebInternalLinkScript());
}

bool TInternalLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (type == NavigationTypeLinkClicked && internalLink_) {
    if (internalLink_(InternalLinkTarget(url))) return false;
  }
  if (type == NavigationTypeLinkClicked && isMainFrame) {
    if (followLink_ && !followLink_()) return false;
    if (url.isLocalFile()) localFiles_->Followed(url);
    return true;
  }
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

}  // namespace qv
