#pragma once
// The small expression language of the templates: what goes between [ and ] in a text.
//   FIELD                     a field of the band's dataset (or of the report's default dataset)
//   dataset."FIELD"           a field of a named dataset (dataset.FIELD also works)
//   VARIABLE                  a report variable (variables win over fields of the same name)
//   PAGE#  TOTALPAGES#  LINE#  DATE  TIME
//   'text'  12  3.5  + - * /  = <> < > <= >=  and or not  ( )  [nested field reference]
//   SUM(expr[, band])  COUNT([band])  AVG(expr[, band])  MIN(...)  MAX(...)
//   IIF(cond, a, b)  FORMATFLOAT(fmt, v)  FORMATDATETIME(fmt, v)  UPPERCASE(s)  LOWERCASE(s)  TRIM(s)
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct TfrxNodo {
  enum Tipo { Literal, Nombre, Campo, Especial, Unario, Binario, Llamada } tipo = Literal;
  QVariant valor;      // Literal
  QString nombre;      // Nombre, Especial, Llamada (upper case for calls); Campo: the dataset
  QString campo;       // Campo: the field
  QString op;          // Unario, Binario
  std::vector<std::unique_ptr<TfrxNodo>> hijos;
  int agregado = -1;   // index of the accumulator of an aggregate call, set by the engine
};

// Parses one expression; throws EfrxError with the text and the position on a syntax error.
std::unique_ptr<TfrxNodo> AnalizarExpresion(const QString& texto);

bool EsAgregado(const TfrxNodo& nodo);  // SUM, COUNT, AVG, MIN, MAX

// A text with embedded expressions: literal pieces and expressions in order. "[[" is a literal "[".
struct TfrxTextoCompilado {
  struct Trozo {
    QString literal;
    std::unique_ptr<TfrxNodo> expresion;  // null for a literal piece
    QString fuente;                       // the expression's text, for messages
  };
  std::vector<Trozo> trozos;
  bool TieneExpresiones() const;
};
TfrxTextoCompilado CompilarTexto(const QString& texto);

// Walks every node of a tree (pre-order).
template <typename F>
void RecorrerNodos(TfrxNodo& nodo, F&& f) {
  f(nodo);
  for (auto& h : nodo.hijos) RecorrerNodos(*h, f);
}

// Evaluation: the engine supplies names, fields, specials and aggregate values.
class TfrxEvaluador {
 public:
  virtual ~TfrxEvaluador() = default;
  QVariant Evaluar(const TfrxNodo& nodo);

 protected:
  virtual QVariant ValorNombre(const TfrxNodo& nodo) = 0;
  virtual QVariant ValorCampo(const TfrxNodo& nodo) = 0;
  virtual QVariant ValorEspecial(const TfrxNodo& nodo) = 0;
  virtual QVariant ValorAgregado(const TfrxNodo& nodo) = 0;
};

// Numbers, texts and dates as the engine treats them.
bool EsNumero(const QVariant& v);  // whole numbers, doubles and Money
// Money values (fixed point) are numbers too; with money and whole numbers the engine keeps them exact.
bool EsMoneda(const QVariant& v);
class Money;
Money AMoneda(const QVariant& v);
bool EsFecha(const QVariant& v);
bool ValorVerdadero(const QVariant& v);
