// The product's web page, opened after a finished installation. Install thread.
#pragma once

class ConfigureLabels;

// Opens the product page label of the language (product_url_english ...) with the desktop's
// default handler when the label exists and is not empty; true when a page was opened.
bool OpenProductPage(const ConfigureLabels& labels, int languageIndex);
