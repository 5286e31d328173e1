-- Payment keys are never given again. Identities never go back by themselves; this step only makes sure
-- the payment's identity is past every key a reversal record names (a payment deleted by a reversal),
-- whatever wrote the rows, and never moves an identity back.

SELECT setval(pg_get_serial_sequence('finpagamento', 'idpagamento'),
              GREATEST((SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END
                        FROM finpagamento_idpagamento_seq),
                       COALESCE((SELECT MAX(idPagamento) FROM finPagamento), 0),
                       COALESCE((SELECT MAX(idPagamentoEstornado) FROM estornoFatura), 0), 1),
              true);
