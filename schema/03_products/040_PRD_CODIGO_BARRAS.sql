/* The barcode lookup compares the maker's reference upper-cased under the UNICODE collation
   (Spanish letters such as "ñ" and accented vowels have their capitals); this index serves
   exactly that expression. */
CREATE INDEX IX_PRD_REF_FABRICANTE_MAY ON PR_PRODUCTOS COMPUTED BY (UPPER(PRD_REF_FABRICANTE COLLATE UNICODE));
COMMIT;
