-- Program demo rows: places, blocks, lots, contracts and invoices are added by their areas.
SELECT 1;
