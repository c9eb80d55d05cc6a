/*
 * Turns the text of a filter into a tree of nodes and tests rows against it. The TFilterExpression
 * constructor runs Parser, a recursive descent over one token at a time, which resolves field
 * names to column indexes and throws EDatabaseError on bad text. Evaluate then walks the tree with
 * Eval, compiled once for vectors of values and once for compact stored rows, reading operands
 * through TOperando. The tree is only read after that, so one parse serves any number of rows.
 */
#include "dataset/Filter.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>

// Members used depend on kind: And, Or, Compare and Like have both children, Not and the null
// tests only left; op counts for Compare alone, field and fieldType for Field, literal for
// Literal. A literal left invalid is the word null.
struct TFilterExpression::Node {
  enum Kind { And, Or, Not, Compare, Like, IsNull, IsNotNull, Field, Literal } kind;
  enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
  std::unique_ptr<Node> left, right;
  int height = 1;  // of the tree below, counting this node
  int field = -1;
  TFieldType fieldType = TFieldType::ftUnknown;
  QVariant literal;
};

namespace {

using Node = TFilterExpression::Node;

// For an Ident, value is a marker rather than a value: invalid for a bare word, valid for a quoted
// name. Strings and numbers carry their parsed value in it.
struct Token {
  enum Type { End, Ident, String, Number, Op, LParen, RParen } type = End;
  QString text;
  QVariant value;
  int pos = 0;
};

// Nesting past this (parentheses, "not", or a chain of and/or making a tree as deep) is refused:
// parsing, evaluating and freeing the tree all recurse and would overflow the stack.
constexpr int kMaxDepth = 200;

// Precedence from loosest to tightest is or, and, not, comparison, one method for each: "a = 1 or
// b = 2 and not c = 3" becomes Or(a = 1, And(b = 2, Not(c = 3))). The resolver is held by
// reference and must outlive the parser.
class Parser {
 public:
  // Reads the first token, since each Parse method expects tok_ to be the first token of its part
  // and leaves it on the one after.
  Parser(const QString& text, const TFilterExpression::Resolver& resolve)
      : s_(text), resolve_(resolve) { Advance(); }

  std::unique_ptr<Node> ParseAll() {
    auto n = ParseOr();
    // Without this, text after a complete condition, as in "a = 1 b", would be ignored in silence.
    if (tok_.type != Token::End) Fail(QStringLiteral("unexpected '%1'").arg(tok_.text));
    return n;
  }

 private:
  [[noreturn]] void Fail(const QString& why) const {
    throw EDatabaseError(QStringLiteral("Invalid filter \"%1\" at position %2: %3")
                             .arg(s_).arg(tok_.pos + 1).arg(why));
  }

  // Compares the word only, so a quoted name passes too; ParseOr, ParseAnd, ParseNot and the null
  // literal also check that tok_.value is invalid, which lets a field be called [not] or "null".
  bool IsKeyword(const char* kw) const {
    return tok_.type == Token::Ident && tok_.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
  }

  void Advance() {
    int n = s_.size();
    while (pos_ < n && s_[pos_].isSpace()) ++pos_;
    // Clears the value as well; one left over would make the next bare word look quoted.
    tok_ = Token();
    tok_.pos = pos_;
    if (pos_ >= n) return;
    QChar c = s_[pos_];
    if (c == QLatin1Char('\'')) {
      QString v;
      ++pos_;
      for (;;) {
        if (pos_ >= n) { Fail(QStringLiteral("unterminated string")); }
        if (s_[pos_] == QLatin1Char('\'')) {
          // Two quotes in a row stand for one inside the string: 'it''s' is read as it's.
          if (pos_ + 1 < n && s_[pos_ + 1] == QLatin1Char('\'')) { v += QLatin1Char('\''); pos_ += 2; continue; }
          ++pos_;
          break;
        }
        v += s_[pos_++];
      }
      tok_.type = Token::String;
      tok_.text = v;
      tok_.value = v;
      return;
    }
    // The language has no arithmetic, so a '-' before a digit always starts a negative number.
    bool negative = c == QLatin1Char('-') && pos_ + 1 < n && (s_[pos_ + 1].isDigit() || s_[pos_ + 1] == QLatin1Char('.'));
    if (negative || c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < n && s_[pos_ + 1].isDigit())) {
      int start = pos_;
      if (negative) ++pos_;
      while (pos_ < n && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.'))) ++pos_;
      tok_.type = Token::Number;
      tok_.text = s_.mid(start, pos_ - start);
      bool ok = false;
      // A number with a point becomes Money and one without a qint64, so "12.5" and "12" reach the
      // comparison as different types. Digits too many for a qint64 fail as a bad number.
      if (tok_.text.contains(QLatin1Char('.'))) {
        Money m = Money::FromString(tok_.text, &ok);
        tok_.value = QVariant::fromValue(m);
      } else {
        tok_.value = tok_.text.toLongLong(&ok);
      }
      if (!ok) Fail(QStringLiteral("bad number '%1'").arg(tok_.text));
      return;
    }
    if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
      if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
        QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
        // A quoted name runs to the first closing mark and may hold spaces or symbols; the mark
        // itself cannot be part of it.
        int end = s_.indexOf(close, pos_ + 1);
        if (end < 0) Fail(QStringLiteral("unterminated field name"));
        tok_.text = s_.mid(pos_ + 1, end - pos_ - 1);
        tok_.value = true;  // quoted: never a keyword
        pos_ = end + 1;
      } else {
        int start = pos_;
        while (pos_ < n && (s_[pos_].isLetterOrNumber() || s_[pos_] == QLatin1Char('_') || s_[pos_] == QLatin1Char('$'))) ++pos_;
        tok_.text = s_.mid(start, pos_ - start);
      }
      tok_.type = Token::Ident;
      return;
    }
    if (c == QLatin1Char('(')) { tok_.type = Token::LParen; tok_.text = c; ++pos_; return; }
    if (c == QLatin1Char(')')) { tok_.type = Token::RParen; tok_.text = c; ++pos_; return; }
    // The two-character operators come first; otherwise "<=" would be cut into "<" and "=".
    static const char* ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
    for (const char* op : ops) {
      QLatin1String l(op);
      if (s_.mid(pos_, l.size()) == l) {
        tok_.type = Token::Op;
        tok_.text = l;
        pos_ += l.size();
        return;
      }
    }
    tok_.text = c;
    Fail(QStringLiteral("unexpected character '%1'").arg(c));
  }

  std::unique_ptr<Node> Make(Node::Kind k) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    return n;
  }

  [[noreturn]] void TooDeep() const {
    Fail(QStringLiteral("anidado a más de %1 niveles").arg(kMaxDepth));
  }
  // One level of recursion deeper while it lives.
  struct Level {
    explicit Level(Parser& p) : p_(p) {
      // If this throws, the destructor does not run and depth_ stays raised, which no longer
      // matters because the exception ends the parse.
      if (++p_.depth_ > kMaxDepth) p_.TooDeep();
    }
    ~Level() { --p_.depth_; }
    Parser& p_;
  };
  // Limits the height of the tree, which Level does not see: a chain is parsed in a loop without
  // recursion, yet each link puts the tree so far under a new node. With a comparison counting 1,
  // "a = 1 and b = 2 and c = 3" has height 3, so a chain of 200 comparisons passes and one of 201
  // is refused.
  std::unique_ptr<Node> Joined(std::unique_ptr<Node> n) {
    n->height = 1 + std::max(n->left ? n->left->height : 0, n->right ? n->right->height : 0);
    if (n->height > kMaxDepth) TooDeep();
    return n;
  }

  std::unique_ptr<Node> ParseOr() {
    // Every parenthesis comes back through here, so this counts their nesting; the outermost call
    // already takes one level.
    Level level(*this);
    auto l = ParseAnd();
    while (IsKeyword("or") && !tok_.value.isValid()) {
      Advance();
      auto n = Make(Node::Or);
      n->left = std::move(l);
      // The tree so far goes to the left and the new term to the right, which keeps the terms
      // evaluated in written order.
      n->right = ParseAnd();
      l = Joined(std::move(n));
    }
    return l;
  }
  std::unique_ptr<Node> ParseAnd() {
    auto l = ParseNot();
    while (IsKeyword("and") && !tok_.value.isValid()) {
      Advance();
      auto n = Make(Node::And);
      n->left = std::move(l);
      n->right = ParseNot();
      l = Joined(std::move(n));
    }
    return l;
  }
  // Takes a single predicate or another not, so "not a = 1 and b = 2" negates only the first
  // comparison.
  std::unique_ptr<Node> ParseNot() {
    if (IsKeyword("not") && !tok_.value.isValid()) {
      Level level(*this);
      Advance();
      auto n = Make(Node::Not);
      n->left = ParseNot();
      return Joined(std::move(n));
    }
    return ParsePredicate();
  }
  // A parenthesis here opens a whole condition, never an operand: "(a) = 1" is refused, as is a
  // field with no comparison after it.
  std::unique_ptr<Node> ParsePredicate() {
    if (tok_.type == Token::LParen) {
      Advance();
      auto n = ParseOr();
      if (tok_.type != Token::RParen) Fail(QStringLiteral("')' expected"));
      Advance();
      return n;
    }
    auto l = ParseOperand();
    if (IsKeyword("is")) {
      Advance();
      bool negate = false;
      if (IsKeyword("not")) { negate = true; Advance(); }
      if (!IsKeyword("null")) Fail(QStringLiteral("'null' expected"));
      Advance();
      auto n = Make(negate ? Node::IsNotNull : Node::IsNull);
      n->left = std::move(l);
      return n;
    }
    bool notLike = false;
    // After an operand, "not" can only begin "not like", so another word is an error at once.
    if (IsKeyword("not")) { Advance(); notLike = true; if (!IsKeyword("like")) Fail(QStringLiteral("'like' expected")); }
    if (IsKeyword("like")) {
      Advance();
      auto n = Make(Node::Like);
      n->left = std::move(l);
      n->right = ParseOperand();
      if (!notLike) return n;
      // There is no node for "not like"; it is a Not around the Like.
      auto x = Make(Node::Not);
      x->left = std::move(n);
      return x;
    }
    if (tok_.type != Token::Op) Fail(QStringLiteral("comparison expected"));
    auto n = Make(Node::Compare);
    // Copied because Advance replaces tok_.
    const QString op = tok_.text;
    n->op = op == QLatin1String("=") ? Node::Eq
          : (op == QLatin1String("<>") || op == QLatin1String("!=")) ? Node::Ne
          : op == QLatin1String("<") ? Node::Lt
          : op == QLatin1String(">") ? Node::Gt
          : op == QLatin1String("<=") ? Node::Le : Node::Ge;
    Advance();
    n->left = std::move(l);
    n->right = ParseOperand();
    // A quoted date compared with a date field is read as a date once, here.
    for (auto* side : {n->left.get(), n->right.get()}) {
      // Both sides are looked at, so the literal may stand before or after the field.
      Node* other = side == n->left.get() ? n->right.get() : n->left.get();
      if (side->kind == Node::Literal && other->kind == Node::Field && side->literal.typeId() == QMetaType::QString) {
        const QString t = side->literal.toString();
        if (other->fieldType == TFieldType::ftDate || other->fieldType == TFieldType::ftDateTime) {
          QDate d = QDate::fromString(t, Qt::ISODate);
          if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
          QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
          if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
          // A date field takes the plain date if there is one. For a date-time field, a day
          // without a time becomes midnight of that day. Text that fits none of the formats stays
          // a string and is compared as such.
          if (other->fieldType == TFieldType::ftDate && d.isValid()) side->literal = d;
          else if (dt.isValid()) side->literal = dt;
          else if (d.isValid()) side->literal = QDateTime(d, QTime(0, 0));
        }
      }
    }
    return n;
  }
  std::unique_ptr<Node> ParseOperand() {
    if (tok_.type == Token::String || tok_.type == Token::Number) {
      auto n = Make(Node::Literal);
      n->literal = tok_.value;
      Advance();
      return n;
    }
    if (tok_.type == Token::Ident) {
      // The literal stays invalid, and a comparison with a null is false, so "a = null" matches no
      // row; "a is null" is the test for that.
      if (IsKeyword("null") && !tok_.value.isValid()) {
        auto n = Make(Node::Literal);
        Advance();
        return n;
      }
      if (IsKeyword("true") || IsKeyword("false")) {
        auto n = Make(Node::Literal);
        n->literal = IsKeyword("true");
        Advance();
        return n;
      }
      auto ref = resolve_(tok_.text);
      // A negative index is how the resolver reports an unknown name.
      if (ref.index < 0) Fail(QStringLiteral("field '%1' not found").arg(tok_.text));
      auto n = Make(Node::Field);
      n->field = ref.index;
      n->fieldType = ref.type;
      Advance();
      return n;
    }
    Fail(tok_.type == Token::End ? QStringLiteral("value expected at end") : QStringLiteral("value expected"));
  }

  QString s_;
  const TFilterExpression::Resolver& resolve_;
  int pos_ = 0;
  int depth_ = 0;
  Token tok_;
};

// A row's value by column: a vector of values (read in place) or a stored row (a value made
// only for the columns the filter names).
struct TFilaVector {
  const std::vector<QVariant>& v;
};
struct TFilaGuardada {
  const TFilaCompacta& f;
};

// An operand's value: the literal itself, or the row's value.
class TOperando {
 public:
  // Points into the vector or the node without copying. A column beyond the end of the row points
  // at propio_, which is then an invalid QVariant and counts as null.
  TOperando(const Node* n, const TFilaVector& row) {
    if (n->kind != Node::Field) p_ = &n->literal;
    else if (n->field < int(row.v.size())) p_ = &row.v[size_t(n->field)];
    else p_ = &propio_;
  }
  // The value is built once and kept here, since a stored row has no QVariant to point at. A
  // column past its end comes back null from the row itself.
  TOperando(const Node* n, const TFilaGuardada& row)
      : propio_(n->kind == Node::Field ? row.f[size_t(n->field)] : QVariant()),
        p_(n->kind == Node::Field ? &propio_ : &n->literal) {}
  const QVariant& operator*() const { return *p_; }
  const QVariant* operator->() const { return p_; }

 private:
  // p_ may point at this member, so a copied TOperando would look into the one it was copied from;
  // Eval builds each in place.
  QVariant propio_;
  const QVariant* p_;
};

// The right side of an and/or is evaluated only if the left has not settled the result, so its
// columns are not unpacked for nothing. The recursion is as deep as the tree, which is why the
// parser limits its height.
template <typename Fila>
bool Eval(const Node* n, const Fila& row, bool ci) {
  switch (n->kind) {
    case Node::And: return Eval(n->left.get(), row, ci) && Eval(n->right.get(), row, ci);
    case Node::Or: return Eval(n->left.get(), row, ci) || Eval(n->right.get(), row, ci);
    // Works on plain true or false, with no third state: where a is null, "a = 1" is false and
    // "not (a = 1)" is true.
    case Node::Not: return !Eval(n->left.get(), row, ci);
    case Node::IsNull: return TOperando(n->left.get(), row)->isNull();
    case Node::IsNotNull: return !TOperando(n->left.get(), row)->isNull();
    case Node::Like: {
      const TOperando oa(n->left.get(), row), ob(n->right.get(), row);
      const QVariant& a = *oa;
      const QVariant& b = *ob;
      if (a.isNull() || b.isNull()) return false;
      // Both sides are turned into text, so a pattern also applies to numbers and dates.
      return TFilterExpression::Like(DataSetValues::ToText(a), DataSetValues::ToText(b), ci);
    }
    case Node::Compare: {
      const TOperando oa(n->left.get(), row), ob(n->right.get(), row);
      const QVariant& a = *oa;
      const QVariant& b = *ob;
      if (a.isNull() || b.isNull()) return false;  // as in SQL: null compares to nothing
      // Only the sign of the result counts: negative when a comes before b, zero when equal.
      int c = DataSetValues::Compare(a, b, ci);
      switch (n->op) {
        case Node::Eq: return c == 0;
        case Node::Ne: return c != 0;
        case Node::Lt: return c < 0;
        case Node::Gt: return c > 0;
        case Node::Le: return c <= 0;
        case Node::Ge: return c >= 0;
      }
      return false;
    }
    case Node::Field:
    case Node::Literal: {
      const TOperando o(n, row);
      const QVariant& a = *o;
      return !a.isNull() && a.toBool();
    }
  }
  return false;
}

}  // namespace

// The resolver is used only during this call. Bad text throws, so a constructed filter has a
// complete tree.
TFilterExpression::TFilterExpression(const QString& text, const Resolver& resolve, bool caseInsensitive)
    : text_(text), caseInsensitive_(caseInsensitive) {
  Parser p(text, resolve);
  root_ = p.ParseAll();
}

// Defined here because unique_ptr needs the full Node type to delete the tree.
TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Evaluate(const std::vector<QVariant>& row) const {
  return root_ ? Eval(root_.get(), TFilaVector{row}, caseInsensitive_) : true;
}

bool TFilterExpression::Evaluate(const TFilaCompacta& row) const {
  return root_ ? Eval(root_.get(), TFilaGuardada{row}, caseInsensitive_) : true;
}

// The pattern must cover the whole text: "ab" does not match "abc", while "ab%" does. For "abcbd"
// against "a%bd", the b after the a fits but c is not d, so the '%' takes one character more at a
// time until the last "bd" fits.
bool TFilterExpression::Like(const QString& text, const QString& pattern, bool ci) {
  // Iterative wildcard match with backtracking to the last '%'.
  const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
  int t = 0, p = 0, starP = -1, starT = 0;
  const int tn = text.size(), pn = pattern.size();
  auto same = [&](QChar a, QChar b) {
    return cs == Qt::CaseSensitive ? a == b : a.toCaseFolded() == b.toCaseFolded();
  };
  while (t < tn) {
    // Tested before the plain characters, so a '%' in the pattern is a wildcard even when the text
    // has a '%' there. It first stands for nothing; starP and starT remember where to resume.
    if (p < pn && pattern[p] == QLatin1Char('%')) { starP = p++; starT = t; continue; }
    if (p < pn && (pattern[p] == QLatin1Char('_') || same(pattern[p], text[t]))) { ++p; ++t; continue; }
    // Going back to the last '%' is enough: whatever came before it already matched as early as
    // possible, leaving the most text for the rest.
    if (starP >= 0) { p = starP + 1; t = ++starT; continue; }
    return false;
  }
  while (p < pn && pattern[p] == QLatin1Char('%')) ++p;
  // The text is used up, so what is left of the pattern may only be '%', each standing for
  // nothing. An empty text thus matches an empty pattern or one made of '%' alone.
  return p == pn;
}
