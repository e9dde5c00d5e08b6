// The page of an HTML component's view: a link the user follows goes first to the
// program, which takes the internal ones (elements, registry members, filespace files)
// so that the view does not navigate to them; any other link is followed when
// `followLink` allows it (or always, without one).
//
// The page loads local files only from the open collection's folder and the program
// folder: a document that names any other file of the disk (a frame, a picture, a
// style sheet) shows nothing of it. A local page elsewhere opens only as the page of a
// link the user followed.
#pragma once

#include <QWebEnginePage>
#include <functional>
#include <string>

namespace qv {

class TLocalFilesInterceptor;

// Whether the page may load the local file: it lies (symlinks resolved) beneath the open
// collection's folder or the program folder.
bool LocalFileMayBeShown(const QString& path);

// The address of a link the user followed as its author wrote it, for the program's
// internal links: every escape the engine or Qt made undone, the letters UTF-8.
std::string InternalLinkTarget(const QUrl& url);

class TInternalLinkPage final : public QWebEnginePage {
 public:
  // `internalLink` answers whether the target was internal (and acted on).
  TInternalLinkPage(QObject* parent, std::function<bool(const std::string&)> internalLink,
                    std::function<bool()> followLink = {});

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  std::function<bool(const std::string&)> internalLink_;
  std::function<bool()> followLink_;
  TLocalFilesInterceptor* localFiles_;  // a child of the page
};

}  // namespace qv
