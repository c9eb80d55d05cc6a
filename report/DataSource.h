#pragma once
// The engine reads data only through this interface, so it does not depend on the dataset
// layer. A report binds data sources by the names the templates use ("fdsReport",
// "fdsClientes", ...). The engine moves the cursor of the sources its data bands iterate; a
// source that only feeds single fields (a shop row of a data module) is read at its current row.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TfrxDataSource {
 public:
  virtual ~TfrxDataSource() = default;
  virtual QString Nombre() const = 0;
  virtual QStringList Campos() const = 0;  // field names as the templates spell them
  virtual int NumFilas() const = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  // Value of a field at the current row (a null QVariant for a null value). Field names are
  // matched without regard to letter case.
  virtual QVariant Valor(const QString& campo) const = 0;
  bool TieneCampo(const QString& campo) const;
};

// Rows held in memory: used by tests and by windows that build a report's data by hand
// (blank label rows, photo slots, a copy of a list).
class TfrxMemoryDataSource : public TfrxDataSource {
 public:
  TfrxMemoryDataSource(QString nombre, QStringList campos);
  void Agregar(const QVariantList& fila);   // values in the order of the fields
  void Insertar(int posicion, const QVariantList& fila);
  void Limpiar();
  void Establecer(int fila, const QString& campo, const QVariant& valor);

  QString Nombre() const override { return nombre_; }
  QStringList Campos() const override { return campos_; }
  int NumFilas() const override { return int(filas_.size()); }
  void First() override { actual_ = 0; }
  void Next() override { if (actual_ < NumFilas()) ++actual_; }
  bool Eof() const override { return actual_ >= NumFilas(); }
  QVariant Valor(const QString& campo) const override;

 private:
  int Indice(const QString& campo) const;
  QString nombre_;
  QStringList campos_;
  std::vector<QVariantList> filas_;
  int actual_ = 0;
};
