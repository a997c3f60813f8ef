#pragma once
// A non-visual holder of a list of strings, kept with a form.

#include <QObject>
#include <QStringList>

class TIntlStrings : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList Strings READ Strings WRITE SetStrings)

 public:
  explicit TIntlStrings(QObject* owner = nullptr);
  ~TIntlStrings() override;

  const QStringList& Strings() const { return strings_; }
  void SetStrings(const QStringList& strings) { strings_ = strings; }

 private:
  QStringList strings_;
};
