// Pages and pictures fetched for the web page import with Qt's network stack: redirects
// followed (never from https to http), a time limit on a transfer that stalls, and a
// size limit past which the transfer is stopped and the page refused. Saved HTML files
// are read from disk under the same size limit.
#pragma once

#include <functional>

#include <QString>
#include <cstdint>
#include <string>

#include "exchange/web_import.h"

class QNetworkAccessManager;

namespace qv {

struct TWebFetchResult {
  bool ok = false;
  std::string bytes;
  std::string address;  // the address the content came from, after redirects
  std::string error;
};

class TWebPageLoader final : public TWebFetcher {
 public:
  TWebPageLoader();
  ~TWebPageLoader() override;
  // Limits: the bytes a page or picture may have and the milliseconds a transfer may
  // stall.
  void SetLimits(std::int64_t maxBytes, int stallMs) {
    maxBytes_ = maxBytes;
    stallMs_ = stallMs;
  }
  std::int64_t MaxBytes() const { return maxBytes_; }
  // Asked while a transfer runs: true ends it at once; the result keeps what had come.
  void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  bool WasCancelled() const { return wasCancelled_; }
  // Told while a transfer runs: the bytes received and the total (0 while unknown).
  void SetProgress(std::function<void(std::int64_t received, std::int64_t total)> progress) {
    progress_ = std::move(progress);
  }
  // Fetches an http(s) address or reads a file (a path or a file:// address); waits with
  // the windows alive.
  TWebFetchResult Fetch(const std::string& address);
  // A page as a document; false with the reason when it could not be had.
  bool LoadDocument(const std::string& address, TWebDocument& doc, std::string& error);
  bool FetchToFile(const std::string& address, const std::string& file) override;

 private:
  QNetworkAccessManager* manager_;
  std::int64_t maxBytes_ = 20ll << 20;
  int stallMs_ = 30000;
  std::function<bool()> cancelled_;
  std::function<void(std::int64_t, std::int64_t)> progress_;
  bool wasCancelled_ = false;
};

}  // namespace qv
