-- Corporate parameters, one row per setting, read by key (8962: the smallest number of instalments
-- that may be advanced at once).

CREATE TABLE cntParametro (
    idParametro INTEGER PRIMARY KEY,
    dsParametro VARCHAR(100),
    vlInteger INTEGER,
    vlTexto VARCHAR(255)
);
