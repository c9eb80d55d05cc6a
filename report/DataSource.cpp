/*
 * Holds rows in memory behind the cursor interface the engine reads, with field names resolved to
 * column indexes without regard to case.
 */
#include "report/DataSource.h"

#include <stdexcept>

bool TfrxDataSource::TieneCampo(const QString& campo) const {
  return Campos().contains(campo, Qt::CaseInsensitive);
}

TfrxMemoryDataSource::TfrxMemoryDataSource(QString nombre, QStringList campos)
    : nombre_(std::move(nombre)), campos_(std::move(campos)) {}

void TfrxMemoryDataSource::Agregar(const QVariantList& fila) { Insertar(NumFilas(), fila); }

void TfrxMemoryDataSource::Insertar(int posicion, const QVariantList& fila) {
  // Short rows are filled with nulls so that every field index is valid in every row.
  QVariantList f = fila;
  while (f.size() < campos_.size()) f.append(QVariant());
  // Positions outside the list are clamped: 9 in a list of three rows appends.
  filas_.insert(filas_.begin() + qBound(0, posicion, NumFilas()), f);
}

void TfrxMemoryDataSource::Limpiar() {
  filas_.clear();
  actual_ = 0;
}

int TfrxMemoryDataSource::Indice(const QString& campo) const {
  for (int i = 0; i < campos_.size(); ++i)
    if (campos_[i].compare(campo, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TfrxMemoryDataSource::Establecer(int fila, const QString& campo, const QVariant& valor) {
  const int i = Indice(campo);
  if (i < 0 || fila < 0 || fila >= NumFilas())
    throw std::out_of_range("TfrxMemoryDataSource::Establecer");
  filas_[fila][i] = valor;
}

QVariant TfrxMemoryDataSource::Valor(const QString& campo) const {
  const int i = Indice(campo);
  // Past the last row actual_ is not a valid index, so Eof is tested before the row is read.
  if (i < 0 || Eof()) return QVariant();
  return filas_[actual_][i];
}
