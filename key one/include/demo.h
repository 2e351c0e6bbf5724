/* Holds one word of text and declares nothing for an includer. */
header
