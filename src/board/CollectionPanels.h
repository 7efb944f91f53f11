// The cat collection and worship panels with their cards, registered for their templates.
#pragma once

void registerCollectionPanels();
