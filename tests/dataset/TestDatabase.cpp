/*
 * Creates a temporary Firebird file through the native client API, then works on it through named
 * Qt connections. The native handle serves only to create the file and is detached before Qt opens
 * it. Errors are recorded as test failures rather than thrown, so the calling test keeps running
 * after one.
 */
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TTestDatabase::TTestDatabase() {
  path_ = dir_.filePath(QStringLiteral("test.fdb"));
  // No host in the path: the embedded engine creates the file in-process.
  const QByteArray sql = "CREATE DATABASE '" + path_.toUtf8() + "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8";
  ISC_STATUS_ARRAY status;
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  // Both handles must start at zero; a successful CREATE DATABASE leaves db attached. Length 0
  // means the text is null-terminated, and 3 is the SQL dialect.
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) {
    char buf[512];
    const ISC_STATUS* p = status;
    fb_interpret(buf, sizeof buf, &p);
    ADD_FAILURE() << "CREATE DATABASE: " << buf;
  }
  if (db) isc_detach_database(status, &db);
  name_ = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
  QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
  d.setDatabaseName(path_);
  d.setUserName(QStringLiteral("SYSDBA"));
  if (!d.open()) ADD_FAILURE() << "open: " << d.lastError().text().toStdString();
}

TTestDatabase::~TTestDatabase() {
  for (const QString& n : extra_ + QStringList{name_}) {
    { QSqlDatabase d = QSqlDatabase::database(n, false); if (d.isOpen()) d.close(); }
    // The inner block has already destroyed its handle, because Qt warns that the connection is
    // still in use if a copy is alive here.
    QSqlDatabase::removeDatabase(n);
  }
}

void TTestDatabase::Exec(const QString& sql) {
  QSqlQuery q(Db());
  if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant TTestDatabase::Scalar(const QString& sql) {
  QSqlQuery q(Db());
  // A query without rows is a failure too, while a NULL column comes back as a null variant.
  if (!q.exec(sql) || !q.next()) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return QVariant();
  }
  return q.value(0);
}

QString TTestDatabase::OpenSecondConnection() {
  // The main connection counts as the first, so the suffixes run _2, _3 and so on.
  QString n = name_ + QStringLiteral("_") + QString::number(extra_.size() + 2);
  QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), n);
  d.setDatabaseName(path_);
  d.setUserName(QStringLiteral("SYSDBA"));
  if (!d.open()) ADD_FAILURE() << "open second: " << d.lastError().text().toStdString();
  extra_ << n;
  return n;
}
