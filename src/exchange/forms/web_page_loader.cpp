// Pages and pictures fetched for the web page import (see web_page_loader.h).
#include "exchange/forms/web_page_loader.h"
#include "foundation/forms/qt_text.h"

#include <QEventLoop>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "foundation/file_ops.h"

namespace qv {

namespace {

// Brings pages and pictures for the web import into memory, from disk or over http(s). Fetch does
// the work: it returns the bytes, the address they came from and either ok or an error text, and
// it waits in an event loop of its own so that the windows keep running. LoadDocument turns the
// bytes into a TWebDocument and FetchToFile writes them to a file. The limits and callbacks set on
// the loader apply to the fetches that follow.
std::string TooLarge(std::int64_t limit) {
  return "The page is larger than " + std::to_string(limit >> 20) + " MB and is not imported";
}

}  // namespace

TWebPageLoader::TWebPageLoader() : manager_(new QNetworkAccessManager) {
  manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

TWebPageLoader::~TWebPageLoader() { delete manager_; }

TWebFetchResult TWebPageLoader::Fetch(const std::string& address) {
  TWebFetchResult result;
  result.address = address;
  wasCancelled_ = false;
  // fromUserInput also takes an absolute path, which becomes a file address, and a bare host name,
  // which gets http.
  QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
  if (url.isLocalFile()) {
    const QString path = url.toLocalFile();
    result.address = "file://" + PathFromQString(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      result.error = "File not found: " + PathFromQString(path);
      return result;
    }
    if (file.size() > maxBytes_) {
      result.error = TooLarge(maxBytes_);
      return result;
    }
    result.bytes = file.readAll().toStdString();
    result.ok = true;
    return result;
  }
  // Local files have returned above, so a scheme other than http and https is refused before a
  // request is made.
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    result.error = "Only web addresses (http, https) and files can be imported";
    return result;
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(stallMs_);
  request.setMaximumRedirectsAllowed(10);
  QNetworkReply* reply = manager_->get(request);
  QEventLoop loop;
  std::string tooLarge;
  // Refuses by the announced length before the body has come. Without a Content-Length header the
  // running total in readyRead catches the excess. With loop as the context object, the
  // connections end when Fetch returns and its locals go.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes_) {
      tooLarge = TooLarge(maxBytes_);
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    const QByteArray chunk = reply->readAll();
    result.bytes.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    // A size equal to maxBytes_ still passes; one byte more stops the transfer.
    if (static_cast<std::int64_t>(result.bytes.size()) > maxBytes_) {
      tooLarge = TooLarge(maxBytes_);
      result.bytes.clear();
      result.bytes.shrink_to_fit();
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (progress_)
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [this](qint64 received, qint64 total) {
      // Qt gives -1 for an unknown total, which is passed on as 0.
      if (progress_) progress_(received, std::max<qint64>(total, 0));
    });
  // The user's cancel ends the transfer at once.
  bool cancelled = false;
  QTimer poll;
  if (cancelled_) {
    // Asking every 50 ms notices a cancel even while no data arrives.
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (!cancelled && cancelled_()) {
        cancelled = true;
        reply->abort();
      }
    });
    poll.start();
  }
  // A reply that has already finished would not emit finished again, and the loop would never
  // quit.
  if (!reply->isFinished()) loop.exec();
  poll.stop();
  // Has to be tested before the error code: abort leaves OperationCanceledError, which is reported
  // further down as a time-out.
  if (cancelled) {
    // What had come stays in the result: a caller may keep the part.
    wasCancelled_ = true;
    result.error = "Cancelled";
    reply->deleteLater();
    return result;
  }
  // Takes what came after the last readyRead.
  if (tooLarge.empty() && reply->isOpen()) {
    const QByteArray rest = reply->readAll();
    result.bytes.append(rest.constData(), static_cast<std::size_t>(rest.size()));
  }
  result.address = reply->url().toString().toStdString();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The size limit also ends in an abort, so it is sorted out first; an OperationCanceledError
  // still left is taken for the transfer timeout.
  if (!tooLarge.empty()) {
    result.error = tooLarge;
    result.bytes.clear();
  } else if (reply->error() == QNetworkReply::OperationCanceledError) {
    result.error = "The server did not answer in time";
  } else if (reply->error() != QNetworkReply::NoError) {
    result.error = status != 0 ? "The server answered " + std::to_string(status) + " " +
                                     reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                         .toString()
                                         .toStdString()
                               : reply->errorString().toStdString();
    result.bytes.clear();
  } else {
    result.ok = true;
  }
  reply->deleteLater();
  return result;
}

// doc is set only on success and error only on failure.
bool TWebPageLoader::LoadDocument(const std::string& address, TWebDocument& doc, std::string& error) {
  const TWebFetchResult fetched = Fetch(address);
  if (!fetched.ok) {
    error = fetched.error;
    return false;
  }
  doc = ReadWebDocument(fetched.bytes, fetched.address);
  return true;
}

bool TWebPageLoader::FetchToFile(const std::string& address, const std::string& file) {
  const TWebFetchResult fetched = Fetch(address);
  // An empty answer counts as a failure, so it never reaches the file.
  if (!fetched.ok || fetched.bytes.empty()) return false;
  std::string failure;
  return ReplaceWholeFile(file, fetched.bytes, failure, false);
}

}  // namespace qv
