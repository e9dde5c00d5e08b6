#include "element_window/forms/internal_link_page.h"

#include <QUrl>

namespace qv {

TInternalLinkPage::TInternalLinkPage(QObject* parent, std::function<bool(const std::string&)> internalLink,
                                     std::function<bool()> followLink)
    : QWebEnginePage(parent), internalLink_(std::move(internalLink)), followLink_(std::move(followLink)) {}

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
