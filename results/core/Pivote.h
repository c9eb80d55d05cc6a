#pragma once
// A pivot table over the rows of a dataset, without widgets: dimension fields in the row, column
// and filter areas, measure fields summed in the data area, groups expanded and collapsed, and a
// filter field's values chosen. Calcular() builds the headers and the cells.
//
//   TModeloPivote p;
//   p.SetDataSet(cdsCubo);
//   p.SetCampo("EMPRESA", TAreaPivote::Columnas); p.SetCampo("MES", TAreaPivote::Filas);
//   p.SetCampo("UNIDADES", TAreaPivote::Datos);
//   p.Calcular();  // p.CabecerasFila(), p.CabecerasColumna(), p.Valor(f, c)
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <vector>

#include "dataset/Money.h"

class TClientDataSet;

enum class TAreaPivote { Ninguna, Filtros, Filas, Columnas, Datos };

class TModeloPivote {
 public:
  // One line of headers: the values of its dimensions, outermost first. A group's total comes
  // after its rows when it is expanded (total); a collapsed group is one line with its own
  // values; the grand total has no values. `medida` is the measure of the line when the measures
  // lie along this axis, else -1.
  struct TCabecera {
    QStringList valores;
    bool total = false;
    int medida = -1;
    bool operator==(const TCabecera&) const = default;
  };

  // The rows (not owned; read again at each Calcular).
  void SetDataSet(TClientDataSet* ds);
  TClientDataSet* DataSet() const { return ds_; }
  // Places a field in an area at `posicion` (-1: last), taking it out of where it was.
  void SetCampo(const QString& campo, TAreaPivote area, int posicion = -1);
  QStringList Campos(TAreaPivote area) const;
  TAreaPivote Area(const QString& campo) const;
  // The caption of a field (its dataset label by default).
  QString Titulo(const QString& campo) const;
  void SetTitulo(const QString& campo, const QString& titulo);
  // The measures lie along the rows (as the innermost level) instead of the columns.
  void SetMedidasEnFilas(bool si) { medidasEnFilas_ = si; }
  bool MedidasEnFilas() const { return medidasEnFilas_; }

  // Of a filter field, the values kept (as their texts); empty: every value.
  void SetValoresFiltro(const QString& campo, const QStringList& valores);
  QStringList ValoresFiltro(const QString& campo) const;
  // Every value a field holds in the rows, in order.
  QStringList ValoresCampo(const QString& campo) const;

  // A group of the rows or the columns, named by its values from the outermost level.
  void Contraer(TAreaPivote eje, const QStringList& grupo);
  void Expandir(TAreaPivote eje, const QStringList& grupo);
  bool Contraido(TAreaPivote eje, const QStringList& grupo) const;
  void ExpandirTodo();

  void Calcular();
  const std::vector<TCabecera>& CabecerasFila() const { return filas_; }
  const std::vector<TCabecera>& CabecerasColumna() const { return columnas_; }
  // The sum at a row line and a column line; 0 when no row falls there.
  Money Valor(int fila, int columna) const;
  // How a header line reads at one level ("Enero", "2025 Total", "Total general"; empty below
  // the line's own level).
  QString TextoCabecera(const TCabecera& c, int nivel) const;
  // How a value of a field reads in the headers (a whole number without decimals).
  static QString TextoValor(const QVariant& v);

 private:
  struct TOrdenValor {
    bool operator()(const QVariant& a, const QVariant& b) const;
  };
  std::vector<TCabecera> Cabeceras(TAreaPivote eje, const QStringList& campos, int niveles) const;
  void Hijos(TAreaPivote eje, const QStringList& prefijo, int nivel, int niveles, std::vector<TCabecera>& out) const;
  QString Clave(const QStringList& fila, const QStringList& columna) const;

  TClientDataSet* ds_ = nullptr;
  std::map<TAreaPivote, QStringList> areas_;
  QHash<QString, QString> titulos_;
  QHash<QString, QSet<QString>> filtros_;
  QSet<QString> contraidosFilas_, contraidosColumnas_;
  bool medidasEnFilas_ = false;
  // Built by Calcular: the sorted values below each group, and the sums per (row group, column group).
  std::map<QString, std::vector<QVariant>> hijosFilas_, hijosColumnas_;
  QHash<QString, std::vector<Money>> sumas_;
  std::vector<TCabecera> filas_, columnas_;
};
