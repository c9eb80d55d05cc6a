#pragma once
// The e-mail composer's account and the text work of the composer and its HTML editor, on
// plain strings (no Widgets).
#include <QColor>
#include <QString>
#include <QStringList>

#include "frame/data/Correo.h"

// "#RRGGBB" of a colour, as the HTML of a message writes it.
QString ColorHTML(const QColor& color);

// An address field with one more address: the field's trailing blanks and ";" are dropped and
// "; " joins the address to what is left; an empty field gets the address alone.
QString AnadirDireccion(const QString& campo, const QString& direccion);

// The addresses of a field written as "a@x.es; b@y.es" (";" or ","), without empty ones.
QStringList DireccionesCampo(const QString& campo);

// Every <img> whose source is a file (a path or a file: URL) holds the picture's data instead
// (a data: URI): JPEG and GIF files as they are, any other picture converted to JPEG
// (ConvertirImagenAJpeg, in a private temporary folder removed afterwards). Sources already held
// as data and pictures that cannot be read stay as written; the tag's other attributes are kept.
QString IncrustarImagenesHTML(const QString& html);

// The document with its page colour: the body tag gets bgcolor="#RRGGBB" (replacing one it had),
// its other attributes and the body's content kept. A document without a body is left alone.
QString ColorFondoHTML(const QString& html, const QColor& color);

// The composer's account: the shop's outgoing server and port (25 when 0), with its login
// whenever one is set (LOGIN when the server offers it); the shop's address and trade name.
TCuentaCorreo CuentaCorreoComposer(qint64 idOptica, QString* email, QString* nombre);
