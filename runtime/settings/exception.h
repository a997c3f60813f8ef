#pragma once
// The runtime's exception base. Its destructor is defined in the runtime
// library so that every library shares one type identity.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message);
  ~Exception() override;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// The message of any exception, copied so that it stays valid after the
// library that threw it is unloaded.
QString ExceptionMessage(const std::exception_ptr& e);
