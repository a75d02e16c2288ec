// Chief header of the control layouts: one form class per view or dialog, no behaviour.
#pragma once
// Each form adds its own header below.
#include "form/peripheral_panel_form.h"
#include "form/power_panel_form.h"
#include "form/pin_panel_form.h"
#include "form/new_project_dlg_form.h"
#include "form/property_dlg_form.h"
#include "form/route_panel_form.h"
#include "form/log_panel_form.h"
#include "form/output_panel_form.h"
#include "form/compare_dlg_form.h"
#include "form/package_panel_form.h"
