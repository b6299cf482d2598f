/*
 * Holds the single view-services table, constructed on first call to Views.
 */
#include "ViewServices.h"

ViewServices& Views()
{
    static ViewServices services;
    return services;
}
