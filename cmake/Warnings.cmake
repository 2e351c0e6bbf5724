# Our own code builds clean with these; third-party sources get their own flags.
add_compile_options(-Wall -Wextra)
