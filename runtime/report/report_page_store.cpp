/*
 * Keeps finished pages in a temporary file, compressed one after another, with offsets_ marking
 * where each page starts and ends. Pages are read back on demand through a small most-recent-first
 * window. Append swaps each font, item name and image for an index into tables kept in memory for
 * the whole store. Read maps those indexes back and refuses a page whose indexes or bytes do not
 * add up.
 */
#include "runtime/report/report_page_store.h"

#include <QDataStream>
#include <QDir>
#include <algorithm>

#include "runtime/report/report.h"

namespace {

// Read must use the same stream version Append wrote with.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
// Fast compression: a page of texts and positions shrinks about tenfold.
constexpr int kCompression = 1;

}  // namespace

// QTemporaryFile fills in the X's; a window below 1 is raised to 1.
TPageStore::TPageStore(int window)
    : file_(QDir(QDir::tempPath()).filePath(QStringLiteral("hollenby-pages-XXXXXX"))),
      windowSize_(static_cast<size_t>(std::max(window, 1))) {}

TPageStore::~TPageStore() = default;  // the temporary file goes with file_

// Each distinct name gets the next index once, and later pages reuse it.
int TPageStore::NameIndex(const QString& name) {
  const auto found = nameIndex_.constFind(name);
  if (found != nameIndex_.constEnd()) return found.value();
  names_.append(name);
  return nameIndex_[name] = static_cast<int>(names_.size()) - 1;
}

int TPageStore::FontIndex(const QFont& font) {
  const auto found = std::find(fonts_.begin(), fonts_.end(), font);
  if (found != fonts_.end()) return static_cast<int>(found - fonts_.begin());
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size()) - 1;
}

int TPageStore::ImageIndex(const QImage& image) {
  // Images sharing a cache key share one entry, so an image repeated on many pages is written
  // once.
  const auto found = imageIndex_.constFind(image.cacheKey());
  if (found != imageIndex_.constEnd()) return found.value();
  images_.push_back(image);
  return imageIndex_[image.cacheKey()] = static_cast<int>(images_.size()) - 1;
}

bool TPageStore::Append(const TReportPage& page, QString* error) {
  auto failed = [&] {
    if (error)
      *error = ReportMessage(TReportMessage::FileNotWritten)
                   .arg(file_.isOpen() ? file_.fileName() : file_.fileTemplate(), file_.errorString());
    return false;
  };
  // The file opens on the first Append; until then the message names the template.
  if (!file_.isOpen() && !file_.open()) return failed();

  QByteArray bytes;
  {
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << qint32(page.number) << page.size;
    out << quint32(page.fonts.size());
    // Each page font becomes a store-wide index. Texts keep their index into the page's own fonts,
    // which Read rebuilds in the same order.
    for (const QFont& font : page.fonts) out << qint32(FontIndex(font));
    out << quint32(page.texts.size());
    for (const TPageText& t : page.texts)
      out << t.box << t.text << qint32(t.alignment.toInt()) << qint32(t.font) << qint32(NameIndex(t.item));
    out << quint32(page.lines.size());
    for (const TPageLine& l : page.lines) out << l.line << l.width << qint32(NameIndex(l.item));
    out << quint32(page.rects.size());
    for (const TPageRect& r : page.rects)
      out << r.box << r.filled << r.penWidth << qint32(NameIndex(r.item));
    out << quint32(page.images.size());
    for (const TPageImage& i : page.images)
      out << i.box << qint32(ImageIndex(i.image)) << qint32(NameIndex(i.item));
  }
  const QByteArray packed = qCompress(bytes, kCompression);
  // Writes at the end of the last good page, and offsets_ grows only on success. A failed write
  // leaves Count unchanged, and the next Append overwrites its bytes.
  if (!file_.seek(offsets_.back()) || file_.write(packed) != packed.size()) return failed();
  offsets_.push_back(offsets_.back() + packed.size());
  return true;
}

bool TPageStore::Holds(const TReportPage* page) const {
  return std::any_of(window_.begin(), window_.end(), [page](const auto& held) { return held.second.get() == page; });
}

std::shared_ptr<const TReportPage> TPageStore::Page(int number, QString* error) {
  for (auto it = window_.begin(); it != window_.end(); ++it) {
    // A page already held moves to the front, so the window drops the page least recently asked
    // for.
    if (it->first != number) continue;
    std::pair<int, std::shared_ptr<const TReportPage>> held = *it;
    window_.erase(it);
    window_.push_front(held);
    return held.second;
  }
  if (number < 1 || number > Count()) {
    if (error) *error = ReportMessage(TReportMessage::PageNotRead).arg(number);
    return nullptr;
  }
  const qint64 start = offsets_[static_cast<size_t>(number - 1)];
  // For example, offsets_ {0, 120, 300} make page 2 the 180 bytes from offset 120.
  const qint64 length = offsets_[static_cast<size_t>(number)] - start;
  QByteArray packed;
  if (file_.seek(start)) packed = file_.read(length);
  // A short read gives no page rather than a truncated one.
  auto page = packed.size() == length ? Read(qUncompress(packed)) : nullptr;
  if (!page) {
    if (error) *error = ReportMessage(TReportMessage::PageNotRead).arg(number);
    return nullptr;
  }
  window_.emplace_front(number, page);
  // Dropping a page here frees it only once no caller holds it.
  if (window_.size() > windowSize_) window_.pop_back();
  return page;
}

std::shared_ptr<TReportPage> TPageStore::Read(const QByteArray& bytes) const {
  auto page = std::make_shared<TReportPage>();
  QDataStream in(bytes);
  in.setVersion(kStreamVersion);
  // Indexes into the shared tables: one out of range means the file was
  // changed under us, as much a failure as a short read.
  bool inRange = true;
  // An index out of range gives a default value and marks the page bad, so reading goes on without
  // indexing past a table.
  auto entry = [&inRange](const auto& table, qint32 index) {
    if (index >= 0 && static_cast<size_t>(index) < static_cast<size_t>(table.size()))
      return table[static_cast<size_t>(index)];
    inRange = false;
    return typename std::decay_t<decltype(table)>::value_type();
  };
  // Counts come from the file, so a bad stream or bad index ends each loop early instead of
  // reading on.
  auto more = [&](quint32 i, quint32 count) { return i < count && inRange && in.status() == QDataStream::Ok; };

  qint32 number = 0;
  quint32 count = 0;
  in >> number >> page->size;
  page->number = number;
  in >> count;
  for (quint32 i = 0; more(i, count); ++i) {
    qint32 font = 0;
    in >> font;
    page->fonts.push_back(entry(fonts_, font));
  }
  in >> count;
  for (quint32 i = 0; more(i, count); ++i) {
    TPageText t;
    qint32 alignment = 0, name = 0;
    in >> t.box >> t.text >> alignment >> t.font >> name;
    t.alignment = Qt::Alignment(alignment);
    t.item = entry(names_, name);
    // A text's font must index the fonts already read for this page.
    inRange = inRange && t.font >= 0 && static_cast<size_t>(t.font) < page->fonts.size();
    page->texts.push_back(std::move(t));
  }
  in >> count;
  for (quint32 i = 0; more(i, count); ++i) {
    TPageLine l;
    qint32 name = 0;
    in >> l.line >> l.width >> name;
    l.item = entry(names_, name);
    page->lines.push_back(std::move(l));
  }
  in >> count;
  for (quint32 i = 0; more(i, count); ++i) {
    TPageRect r;
    qint32 name = 0;
    in >> r.box >> r.filled >> r.penWidth >> name;
    r.item = entry(names_, name);
    page->rects.push_back(std::move(r));
  }
  in >> count;
  for (quint32 i = 0; more(i, count); ++i) {
    TPageImage image;
    qint32 index = 0, name = 0;
    in >> image.box >> index >> name;
    image.image = entry(images_, index);
    image.item = entry(names_, name);
    page->images.push_back(std::move(image));
  }
  if (!inRange || in.status() != QDataStream::Ok) return nullptr;
  return page;
}
