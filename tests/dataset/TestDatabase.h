#pragma once
// An empty embedded Firebird database in a temporary folder, opened as a named QIBASE
// connection, for the dataset tests.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

class TTestDatabase {
 public:
  TTestDatabase();
  ~TTestDatabase();
  QString ConnectionName() const { return name_; }
  QString Path() const { return path_; }
  QSqlDatabase Db() const { return QSqlDatabase::database(name_); }
  // Runs one statement (auto-committed); fails the test with the server's message.
  void Exec(const QString& sql);
  // A second, independent connection to the same file (another user).
  QString OpenSecondConnection();
  QVariant Scalar(const QString& sql);

 private:
  QTemporaryDir dir_;
  QString path_, name_;
  QStringList extra_;
};
