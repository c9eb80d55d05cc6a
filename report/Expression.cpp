/*
 * Turns template texts into literal pieces and expression trees, and computes the value of those
 * trees. CompilarTexto cuts a text at its brackets and hands each inner part to AnalizarExpresion,
 * which runs a recursive descent parser with one method per precedence level. TfrxEvaluador then
 * walks a finished tree: it asks its subclass for names, fields, specials and aggregates, and
 * works out operators and functions itself. Syntax errors come up while compiling, but an unknown
 * function only when its call is evaluated. The type tests (EsMoneda, EsEntero, EsNumero) decide
 * whether arithmetic runs on Money or on double.
 */
#include "report/Expression.h"

#include "dataset/Money.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

#include "report/Format.h"
#include "report/Ganchos.h"
#include "report/Template.h"

namespace {

// Nesting past this (parentheses, calls, signs, "not", or a chain of operators making a tree as
// deep) is refused: parsing, evaluating and freeing the tree all recurse and would overflow the
// stack long before a real template gets near it.
constexpr int kProfundidadMaxima = 200;

// Precedence comes from the call chain O, Y, No, Comparacion, Suma, Producto, Unario, Primario:
// each level reads its operands from the next one, so 1+2*3 becomes +(1, *(2, 3)). All of them
// advance the same p_. An object serves for one parse, since a throw leaves its state half way.
class Analizador {
 public:
  explicit Analizador(const QString& t) : t_(t) {}

  // O stops at the first thing it cannot use. In "1 2" that is the 2, which is refused here
  // instead of being silently dropped.
  std::unique_ptr<TfrxNodo> Todo() {
    auto n = O();
    Blancos();
    if (p_ < t_.size()) Fallo(TraducirInforme("texto inesperado"));
    return n;
  }

 private:
  [[noreturn]] void Fallo(const QString& que) const {
    // The position counts from 1 and is relative to this expression, not to the whole text it was
    // cut from.
    throw EfrxError(TraducirInforme("Expresión no válida") + " \"" + t_ + "\" (" + QString::number(p_ + 1) +
                    "): " + que);
  }
  void Blancos() {
    while (p_ < t_.size() && t_[p_].isSpace()) ++p_;
  }
  // Matches a whole word in any case, so "or" is not taken from the start of "orden". On failure
  // only blanks have been consumed, and the caller can try something else.
  bool Palabra(const char* w) {
    Blancos();
    const QString s = QString::fromLatin1(w);
    if (t_.mid(p_, s.size()).compare(s, Qt::CaseInsensitive) != 0) return false;
    const int fin = p_ + s.size();
    if (fin < t_.size() && (t_[fin].isLetterOrNumber() || t_[fin] == '_')) return false;
    p_ = fin;
    return true;
  }
  // Matches a bare prefix with no boundary test, so where symbols share a start the caller must
  // try the longer one first.
  bool Simbolo(const char* s) {
    Blancos();
    const QString x = QString::fromLatin1(s);
    if (t_.mid(p_, x.size()) != x) return false;
    p_ += x.size();
    return true;
  }
  // One level deeper while it lives.
  struct Nivel {
    // Limits the parser's own recursion; parentheses and arguments pass through O, "not" through
    // No, and signs through Unario. The outermost O takes one level, so 199 nested parentheses
    // pass and 200 are refused.
    explicit Nivel(Analizador& a) : a_(a) {
      if (++a_.nivel_ > kProfundidadMaxima) a_.Fallo(Demasiado());
    }
    ~Nivel() { --a_.nivel_; }
    Analizador& a_;
  };
  static QString Demasiado() {
    return TraducirInforme("anidada a más de %1 niveles").arg(kProfundidadMaxima);
  }
  // The depth of the tree below a node, kept as it is built.
  std::unique_ptr<TfrxNodo> Altura(std::unique_ptr<TfrxNodo> n) {
    // Nivel cannot see chains, because they are read in a loop while the tree grows to the left:
    // 1+2+3 has height 3. This check therefore refuses a sum of 201 terms. Leaves are not in the
    // table and count as 1 by default.
    int mayor = 0;
    for (const auto& h : n->hijos) mayor = std::max(mayor, alturas_.value(h.get(), 1));
    if (mayor + 1 > kProfundidadMaxima) Fallo(Demasiado());
    // Once joined, only the parent's height matters, so the table holds just the roots still
    // waiting for a parent.
    for (const auto& h : n->hijos) alturas_.remove(h.get());
    alturas_.insert(n.get(), mayor + 1);
    return n;
  }
  std::unique_ptr<TfrxNodo> Bin(QString op, std::unique_ptr<TfrxNodo> a, std::unique_ptr<TfrxNodo> b) {
    auto n = std::make_unique<TfrxNodo>();
    n->tipo = TfrxNodo::Binario;
    n->op = std::move(op);
    n->hijos.push_back(std::move(a));
    n->hijos.push_back(std::move(b));
    return Altura(std::move(n));
  }
  std::unique_ptr<TfrxNodo> O() {
    Nivel nivel(*this);
    auto a = Y();
    while (Palabra("or")) a = Bin("or", std::move(a), Y());
    return a;
  }
  std::unique_ptr<TfrxNodo> Y() {
    auto a = No();
    while (Palabra("and")) a = Bin("and", std::move(a), No());
    return a;
  }
  // Sits above the comparisons, so "not A = B" negates the whole comparison.
  std::unique_ptr<TfrxNodo> No() {
    if (Palabra("not")) {
      Nivel nivel(*this);
      auto n = std::make_unique<TfrxNodo>();
      n->tipo = TfrxNodo::Unario;
      n->op = "not";
      n->hijos.push_back(No());
      return Altura(std::move(n));
    }
    return Comparacion();
  }
  std::unique_ptr<TfrxNodo> Comparacion() {
    auto a = Suma();
    // The two-character operators go first; otherwise "<=" would match as "<" and leave a stray
    // "=". Only one comparison is taken per level, so "a = b = c" is an error.
    for (const char* op : {"<>", "<=", ">=", "=", "<", ">"})
      if (Simbolo(op)) return Bin(op, std::move(a), Suma());
    return a;
  }
  // The loop joins to the left: 10-4-3 is (10-4)-3 = 3, where recursing on the right would give 9.
  std::unique_ptr<TfrxNodo> Suma() {
    auto a = Producto();
    for (;;) {
      if (Simbolo("+")) a = Bin("+", std::move(a), Producto());
      else if (Simbolo("-")) a = Bin("-", std::move(a), Producto());
      else return a;
    }
  }
  std::unique_ptr<TfrxNodo> Producto() {
    auto a = Unario();
    for (;;) {
      if (Simbolo("*")) a = Bin("*", std::move(a), Unario());
      else if (Simbolo("/")) a = Bin("/", std::move(a), Unario());
      else return a;
    }
  }
  // Binds tighter than the products, and Producto reads both operands through it, so 2*-3 needs no
  // parentheses.
  std::unique_ptr<TfrxNodo> Unario() {
    if (Simbolo("-")) {
      Nivel nivel(*this);
      auto n = std::make_unique<TfrxNodo>();
      n->tipo = TfrxNodo::Unario;
      n->op = "-";
      n->hijos.push_back(Unario());
      return Altura(std::move(n));
    }
    return Primario();
  }
  QString Cadena(QChar comilla) {
    // p_ is on the opening quote; a doubled quote stands for one.
    QString s;
    ++p_;
    for (;;) {
      if (p_ >= t_.size()) Fallo(TraducirInforme("falta cerrar comillas"));
      if (t_[p_] == comilla) {
        if (p_ + 1 < t_.size() && t_[p_ + 1] == comilla) {
          s += comilla;
          p_ += 2;
          continue;
        }
        ++p_;
        return s;
      }
      s += t_[p_++];
    }
  }
  // Returns an empty text, without failing, when p_ is not on a name character; the field branch
  // of Primario tests for that.
  QString Identificador() {
    Blancos();
    const int ini = p_;
    while (p_ < t_.size() && (t_[p_].isLetterOrNumber() || t_[p_] == '_')) ++p_;
    if (p_ < t_.size() && t_[p_] == '#') ++p_;
    return t_.mid(ini, p_ - ini);
  }
  std::unique_ptr<TfrxNodo> Primario() {
    Blancos();
    if (p_ >= t_.size()) Fallo(TraducirInforme("falta un valor"));
    auto n = std::make_unique<TfrxNodo>();
    const QChar c = t_[p_];
    // Inside an expression, square brackets group just as parentheses do, but each must be closed
    // by its own kind. Starting again at O lets any operator appear inside.
    if (c == '(' || c == '[') {
      ++p_;
      n = O();
      if (!Simbolo(c == '(' ? ")" : "]")) Fallo(TraducirInforme("falta cerrar paréntesis"));
      return n;
    }
    if (c == '\'') {
      n->valor = Cadena('\'');
      return n;
    }
    if (c == '"') {  // a quoted field name of the band's dataset
      n->tipo = TfrxNodo::Nombre;
      n->nombre = Cadena('"');
      return n;
    }
    // The literal's type matters later: 12 is stored as a whole number and keeps products with
    // money exact, while 3.5 is a double. All digits and dots are taken together, so "1.2.3", like
    // a whole number beyond 64 bits, fails the conversion and is reported.
    if (c.isDigit()) {
      const int ini = p_;
      while (p_ < t_.size() && (t_[p_].isDigit() || t_[p_] == '.')) ++p_;
      bool ok = false;
      const QString s = t_.mid(ini, p_ - ini);
      if (s.contains('.')) n->valor = s.toDouble(&ok);
      else n->valor = s.toLongLong(&ok);
      if (!ok) Fallo(TraducirInforme("número"));
      return n;
    }
    if (!(c.isLetter() || c == '_')) Fallo(TraducirInforme("carácter inesperado") + " '" + c + "'");
    const QString id = Identificador();
    const QString mayus = id.toUpper();
    // Stored in upper case, so ValorEspecial receives PAGE# even when the template says page#.
    if (mayus.endsWith('#')) {
      if (mayus != "PAGE#" && mayus != "TOTALPAGES#" && mayus != "LINE#") Fallo(id);
      n->tipo = TfrxNodo::Especial;
      n->nombre = mayus;
      return n;
    }
    Blancos();
    if (p_ < t_.size() && t_[p_] == '.') {
      ++p_;
      Blancos();
      n->tipo = TfrxNodo::Campo;
      n->nombre = id;
      if (p_ < t_.size() && t_[p_] == '"') n->campo = Cadena('"');
      else n->campo = Identificador();
      if (n->campo.isEmpty()) Fallo(TraducirInforme("falta el nombre del campo"));
      return n;
    }
    if (p_ < t_.size() && t_[p_] == '(') {
      ++p_;
      n->tipo = TfrxNodo::Llamada;
      // The upper-case name is what EsAgregado and Evaluar compare with, which makes function
      // names case-insensitive. Any name is accepted at this point.
      n->nombre = mayus;
      // An empty list is valid and leaves hijos empty, as in COUNT().
      if (!Simbolo(")")) {
        do n->hijos.push_back(O());
        while (Simbolo(","));
        if (!Simbolo(")")) Fallo(TraducirInforme("falta cerrar paréntesis"));
      }
      return Altura(std::move(n));
    }
    n->tipo = TfrxNodo::Nombre;
    n->nombre = id;
    return n;
  }

  // A reference, not a copy: the text must outlive the parser.
  const QString& t_;
  int p_ = 0;
  int nivel_ = 0;
  QHash<const TfrxNodo*, int> alturas_;  // of the subtrees built and not yet joined (leaves count 1)
};

// A null or a text that is not a number counts as 0.
double Num(const QVariant& v) { return EsMoneda(v) ? v.value<Money>().ToDouble() : v.toDouble(); }

// ULongLong and ULong are left out although EsNumero accepts them, so they are calculated as
// doubles.
bool EsEntero(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long:
      return true;
    default:
      return false;
  }
}

// Callers use only the sign of the result. Money against money or whole numbers is compared
// exactly, other numbers as doubles, and dates as date-times. Anything else goes as case-sensitive
// text: the text "10" sorts before the number 9, and an untyped null equals an empty text.
int Comparar(const QVariant& a, const QVariant& b) {
  if ((EsMoneda(a) || EsEntero(a)) && (EsMoneda(b) || EsEntero(b)) && (EsMoneda(a) || EsMoneda(b))) {
    const Money x = AMoneda(a), y = AMoneda(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (EsNumero(a) && EsNumero(b)) {
    const double x = Num(a), y = Num(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (EsFecha(a) && EsFecha(b)) {
    const QDateTime x = a.toDateTime(), y = b.toDateTime();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return QString::compare(a.toString(), b.toString());
}

}  // namespace

std::unique_ptr<TfrxNodo> AnalizarExpresion(const QString& texto) { return Analizador(texto).Todo(); }

bool EsAgregado(const TfrxNodo& n) {
  return n.tipo == TfrxNodo::Llamada &&
         (n.nombre == "SUM" || n.nombre == "COUNT" || n.nombre == "AVG" || n.nombre == "MIN" || n.nombre == "MAX");
}

bool TfrxTextoCompilado::TieneExpresiones() const {
  for (const auto& t : trozos)
    if (t.expresion) return true;
  return false;
}

// "Total: [SUM(X)] €" gives three pieces: "Total: ", the tree of SUM(X), and " €". A "]" outside
// an expression is plain text.
TfrxTextoCompilado CompilarTexto(const QString& texto) {
  TfrxTextoCompilado r;
  QString literal;
  int i = 0;
  while (i < texto.size()) {
    const QChar c = texto[i];
    // Tested before anything else, so an expression cannot start right at a second bracket:
    // "[[A]+1]" prints as "[A]+1]", while "[ [A]+1]" is calculated.
    if (c == '[' && i + 1 < texto.size() && texto[i + 1] == '[') {
      literal += '[';
      i += 2;
      continue;
    }
    if (c != '[') {
      literal += c;
      ++i;
      continue;
    }
    // Find the matching bracket, skipping quoted parts.
    int nivel = 0, j = i;
    // A null character means outside quotes. While it is set, brackets are not counted, so a "]"
    // inside a quoted text does not end the expression. A doubled quote closes and reopens at
    // once, which gives the same result.
    QChar comilla;
    for (; j < texto.size(); ++j) {
      const QChar d = texto[j];
      if (!comilla.isNull()) {
        if (d == comilla) comilla = QChar();
      } else if (d == '\'' || d == '"') {
        comilla = d;
      } else if (d == '[') {
        ++nivel;
      } else if (d == ']' && --nivel == 0) {
        break;
      }
    }
    if (j >= texto.size())
      throw EfrxError(TraducirInforme("Expresión no válida") + " \"" + texto.mid(i) + "\": " +
                      TraducirInforme("falta cerrar corchete"));
    // Flushes the text gathered so far, to keep the pieces in print order; no empty literal is
    // stored.
    if (!literal.isEmpty()) r.trozos.push_back({literal, nullptr, QString()});
    literal.clear();
    const QString fuente = texto.mid(i + 1, j - i - 1);
    r.trozos.push_back({QString(), AnalizarExpresion(fuente), fuente});
    i = j + 1;
  }
  if (!literal.isEmpty()) r.trozos.push_back({literal, nullptr, QString()});
  return r;
}

bool EsMoneda(const QVariant& v) { return v.typeId() == qMetaTypeId<Money>(); }

// Whole numbers skip the double conversion and so keep all their digits. A null becomes zero.
Money AMoneda(const QVariant& v) {
  if (EsMoneda(v)) return v.value<Money>();
  if (EsEntero(v)) return Money::FromLargeInt(v.toLongLong());
  return Money::FromDouble(v.toDouble());
}

bool EsNumero(const QVariant& v) {
  if (EsMoneda(v)) return true;
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

bool EsFecha(const QVariant& v) {
  return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Null, zero, false, an empty text, "0" and "false" in any case are false; any other text is true,
// even "0.00".
bool ValorVerdadero(const QVariant& v) {
  if (v.isNull()) return false;
  if (EsNumero(v)) return Num(v) != 0;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  const QString s = v.toString();
  return !s.isEmpty() && s.compare("false", Qt::CaseInsensitive) != 0 && s != "0";
}

// Recursive over the tree, whose height the parser has limited. A null QVariant stands for "no
// value" and is passed on or counted as zero depending on the operator.
QVariant TfrxEvaluador::Evaluar(const TfrxNodo& n) {
  switch (n.tipo) {
    case TfrxNodo::Literal: return n.valor;
    case TfrxNodo::Nombre: return ValorNombre(n);
    case TfrxNodo::Campo: return ValorCampo(n);
    case TfrxNodo::Especial: return ValorEspecial(n);
    case TfrxNodo::Unario: {
      const QVariant a = Evaluar(*n.hijos[0]);
      // "not" of a null is true, while the minus sign keeps a null as null.
      if (n.op == "not") return !ValorVerdadero(a);
      if (a.isNull()) return QVariant();
      if (EsMoneda(a)) return QVariant::fromValue(-a.value<Money>());
      return -Num(a);
    }
    case TfrxNodo::Binario: {
      // The right side is evaluated only if the left one does not settle the result, so an error
      // there may never be raised. The same holds for "or".
      if (n.op == "and") return ValorVerdadero(Evaluar(*n.hijos[0])) && ValorVerdadero(Evaluar(*n.hijos[1]));
      if (n.op == "or") return ValorVerdadero(Evaluar(*n.hijos[0])) || ValorVerdadero(Evaluar(*n.hijos[1]));
      const QVariant a = Evaluar(*n.hijos[0]), b = Evaluar(*n.hijos[1]);
      if (n.op == "=") return Comparar(a, b) == 0;
      if (n.op == "<>") return Comparar(a, b) != 0;
      if (n.op == "<") return Comparar(a, b) < 0;
      if (n.op == ">") return Comparar(a, b) > 0;
      if (n.op == "<=") return Comparar(a, b) <= 0;
      if (n.op == ">=") return Comparar(a, b) >= 0;
      // One side that is neither a number nor null turns "+" into joining: 1 + 'a' gives "1a". A
      // null joins as empty text.
      if (n.op == "+" && (!(EsNumero(a) || a.isNull()) || !(EsNumero(b) || b.isNull())))
        return a.toString() + b.toString();
      // Money stays exact through sums and differences with money or whole numbers, and
      // through products with whole numbers (quantity times price).
      const bool exactoA = EsMoneda(a) || EsEntero(a) || a.isNull(), exactoB = EsMoneda(b) || EsEntero(b) || b.isNull();
      // A null counts as exact zero in sums. Money times money, money with a double, and every
      // division fall through to the double arithmetic below.
      if ((EsMoneda(a) || EsMoneda(b)) && exactoA && exactoB) {
        if (n.op == "+") return QVariant::fromValue(AMoneda(a) + AMoneda(b));
        if (n.op == "-") return QVariant::fromValue(AMoneda(a) - AMoneda(b));
        if (n.op == "*" && EsEntero(b)) return QVariant::fromValue(AMoneda(a) * qint64(b.toLongLong()));
        if (n.op == "*" && EsEntero(a)) return QVariant::fromValue(AMoneda(b) * qint64(a.toLongLong()));
      }
      // Whole numbers are calculated here as well, so 7/2 is 3.5 and not 3.
      const double x = Num(a), y = Num(b);
      if (n.op == "+") return x + y;
      if (n.op == "-") return x - y;
      if (n.op == "*") return x * y;
      if (y == 0) return QVariant();  // a division by zero prints empty, it does not stop the report
      return x / y;
    }
    case TfrxNodo::Llamada: {
      // The arguments of an aggregate are not evaluated here; the subclass supplies the finished
      // value.
      if (EsAgregado(n)) return ValorAgregado(n);
      // Evaluates an argument only when asked for it, which lets IIF run just the chosen branch:
      // IIF(N = 0, 0, T/N) never reaches the division when N is 0.
      auto arg = [&](size_t i) { return i < n.hijos.size() ? Evaluar(*n.hijos[i]) : QVariant(); };
      auto aridad = [&](size_t k) {
        if (n.hijos.size() != k)
          throw EfrxError(TraducirInforme("Número de argumentos incorrecto en") + " " + n.nombre);
      };
      if (n.nombre == "IIF") {
        aridad(3);
        return ValorVerdadero(arg(0)) ? arg(1) : arg(2);
      }
      if (n.nombre == "FORMATFLOAT") {
        aridad(2);
        const QVariant v = arg(1);
        if (v.isNull()) return QString();
        // Takes the Money overload of FormatFloat, so that the amount is rounded as an integer.
        if (EsMoneda(v)) return FormatFloat(arg(0).toString(), v.value<Money>());
        return FormatFloat(arg(0).toString(), Num(v));
      }
      if (n.nombre == "FORMATDATETIME") {
        aridad(2);
        const QVariant v = arg(1);
        return v.isNull() ? QString() : FormatDateTime(arg(0).toString(), v.toDateTime());
      }
      if (n.nombre == "UPPERCASE") { aridad(1); return arg(0).toString().toUpper(); }
      if (n.nombre == "LOWERCASE") { aridad(1); return arg(0).toString().toLower(); }
      if (n.nombre == "TRIM") { aridad(1); return arg(0).toString().trimmed(); }
      throw EfrxError(TraducirInforme("Función desconocida") + " " + n.nombre);
    }
  }
  return QVariant();
}
