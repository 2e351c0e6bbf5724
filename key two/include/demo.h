/* A single word; including it brings in no declaration or macro. */
header
