#pragma once
// Laid-out pages kept out of memory: each page is written, compressed, to a
// temporary file as it is finished and read back when it is asked for; only
// the few pages asked for last stay in memory. Fonts, item names and
// pictures are kept once for all the pages (a report has few of each), so a
// page in the file holds its positions and texts only.

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/report/report_page.h"

class TPageStore {
 public:
  // `window`: how many pages read back stay in memory (at least 1).
  explicit TPageStore(int window = 4);
  ~TPageStore();
  TPageStore(const TPageStore&) = delete;
  TPageStore& operator=(const TPageStore&) = delete;

  // Adds the next page; false, with a message, when the file cannot be
  // written (the page is not added).
  bool Append(const TReportPage& page, QString* error = nullptr);
  int Count() const { return static_cast<int>(offsets_.size()) - 1; }

  // Page `number` (1 to Count()); null, with a message, when it cannot be
  // read back. The page stays valid as long as the caller holds it.
  std::shared_ptr<const TReportPage> Page(int number, QString* error = nullptr);

  // Pages in memory now (the window; what callers still hold is theirs).
  int Held() const { return static_cast<int>(window_.size()); }
  bool Holds(const TReportPage* page) const;
  QString FileName() const { return file_.fileName(); }
  // Bytes in the file.
  qint64 FileSize() const { return offsets_.back(); }

 private:
  int NameIndex(const QString& name);
  int FontIndex(const QFont& font);
  int ImageIndex(const QImage& image);
  // A page as Append wrote it; null when the bytes do not make one.
  std::shared_ptr<TReportPage> Read(const QByteArray& bytes) const;

  QTemporaryFile file_;
  std::vector<qint64> offsets_{0};  // page n spans offsets_[n-1] to offsets_[n]
  size_t windowSize_;
  std::deque<std::pair<int, std::shared_ptr<const TReportPage>>> window_;  // last asked first

  QStringList names_;
  QHash<QString, int> nameIndex_;
  std::vector<QFont> fonts_;
  std::vector<QImage> images_;
  QHash<qint64, int> imageIndex_;  // by QImage::cacheKey()
};
