#pragma once
// The filter language of client datasets: comparisons, and/or/not, like, is [not] null,
// parentheses, quoted strings ('' for a quote), numbers and field names. Parsed once into a
// tree and evaluated on each row's values; nothing of it ever reaches SQL.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "dataset/DataSetTypes.h"

class TFilterExpression {
 public:
  struct FieldRef {
    int index = -1;
    TFieldType type = TFieldType::ftUnknown;
  };
  // Returns the field's index and type, or index -1 when the dataset has no such field.
  using Resolver = std::function<FieldRef(const QString&)>;

  // Throws EDatabaseError with the position and the reason when the text is not valid.
  TFilterExpression(const QString& text, const Resolver& resolve, bool caseInsensitive = false);
  ~TFilterExpression();
  TFilterExpression(const TFilterExpression&) = delete;
  TFilterExpression& operator=(const TFilterExpression&) = delete;

  bool Evaluate(const std::vector<QVariant>& row) const;
  bool Evaluate(const TFilaCompacta& row) const;
  QString Text() const { return text_; }

  // '%' any run of characters, '_' one character; everything else literal.
  static bool Like(const QString& text, const QString& pattern, bool caseInsensitive);

  struct Node;

 private:
  QString text_;
  std::unique_ptr<Node> root_;
  bool caseInsensitive_;
};
